#pragma once
// The page's question to the Turkish dictionary (services/word_dictionary.h).

#include "commands/context.h"

namespace helvo::commands {

// At most this many words in one question (a ward of 150 patients asks some tens of thousands).
inline constexpr std::size_t kDictionaryWordLimit = 250'000;

// dictionary_words {words} -> an object of the words the dictionary knows, each with the stems it reads the word
// as (an empty list for a root it gives no analysis of); a word it does not know is left out. Refuses more than
// kDictionaryWordLimit words, and answers the dictionary's own failure (its files missing) as the error.
CommandOutcome cmd_dictionary_words(CommandContext& ctx);

}  // namespace helvo::commands
