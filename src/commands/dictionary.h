#pragma once
// The export's questions about words: the Turkish dictionary (services/word_dictionary.h) and the reading of letters
// of every script (services/word_folding.h).

#include "commands/context.h"

namespace helvo::commands {

// One question holds at most this many words (a ward of 150 patients asks some tens of thousands), each at most
// kDictionaryWordBytes long (the dictionary reads no longer word; a folded word may be a short phrase laid out by a
// bidirectional control: kFoldWordBytes), and at most kWordsBytes of words in all. A question that passes one is
// refused whole, before any word of it is read.
inline constexpr std::size_t kDictionaryWordLimit = 250'000;
inline constexpr std::size_t kDictionaryWordBytes = 100;
inline constexpr std::size_t kFoldWordBytes = 1024;
inline constexpr std::size_t kWordsBytes = 8 * 1024 * 1024;

// dictionary_words {words} -> an object of the words the dictionary knows, each with the stems it reads the word
// as (an empty list for a root it gives no analysis of); a word it does not know is left out. Refuses a question
// past the limits above, and answers the dictionary's own failure (its files missing) as the error.
CommandOutcome cmd_dictionary_words(CommandContext& ctx);

// fold_words {words} -> an object with each word as the export reads it: {"pieces": [[code points, reading], ...],
// "otherScript": bool, "readings": [other readings as a whole]} (services/word_folding.h). Refuses a question past
// the limits above.
CommandOutcome cmd_fold_words(CommandContext& ctx);

// calendar_words -> {"months": {word or phrase: [months]}, "yearWords": [words]}: the month names of every language
// ICU has and the words written with a year, folded as fold_words reads them.
CommandOutcome cmd_calendar_words(CommandContext& ctx);

}  // namespace helvo::commands
