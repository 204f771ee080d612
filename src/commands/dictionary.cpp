#include "commands/dictionary.h"

#include <fmt/format.h>

#include "services/word_dictionary.h"

namespace helvo::commands {

CommandOutcome cmd_dictionary_words(CommandContext& ctx) {
    if (!ctx.state->dictionary) return fail_message("Türkçe sözlük bu programda yok.");
    const std::vector<std::string> words = ctx.args.text_list("words");
    if (words.size() > kDictionaryWordLimit)
        return fail_message(fmt::format("Sözlüğe bir seferde en çok {} sözcük sorulabilir.", kDictionaryWordLimit));
    auto readings = ctx.state->dictionary->read(words);
    if (!readings) return fail_message(readings.error());
    nlohmann::json known = nlohmann::json::object();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if ((*readings)[i].known) known[words[i]] = (*readings)[i].stems;
    }
    return answer_json(known);
}

}  // namespace helvo::commands
