#include "commands/dictionary.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fmt/format.h>

#include "services/word_dictionary.h"
#include "services/word_folding.h"

namespace helvo::commands {

namespace {

// A question past the limits, let go at once: its words are freed and the memory they took given back to the
// system (the allocator would keep it for the program's life: a question of 250 MB of words left it 600 MB larger).
std::unexpected<std::string> refused(CommandContext& ctx, std::string text) {
    ctx.args.take("words");
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return std::unexpected(std::move(text));
}

// The words of a question, or the refusal of one past the limits (`who`: what is asked, in the refusal's words).
std::expected<std::vector<std::string>, std::string> words_of(CommandContext& ctx, std::size_t word_bytes,
                                                              std::string_view who) {
    const nlohmann::json& list = ctx.args.value("words");
    if (list.size() > kDictionaryWordLimit)
        return refused(ctx, fmt::format("{} bir seferde en çok {} sözcük sorulabilir.", who, kDictionaryWordLimit));
    std::size_t total = 0;
    for (const auto& word : list) {
        const std::size_t size = word.get_ref<const std::string&>().size();
        if (size > word_bytes)
            return refused(ctx, fmt::format("{} en çok {} baytlık sözcükler sorulabilir.", who, word_bytes));
        total += size;
    }
    if (total > kWordsBytes)
        return refused(ctx, fmt::format("{} bir seferde en çok {} MB sorulabilir.", who, kWordsBytes >> 20));
    return ctx.args.take("words").get<std::vector<std::string>>();
}

}  // namespace

CommandOutcome cmd_dictionary_words(CommandContext& ctx) {
    if (!ctx.state->dictionary) return fail_message("Türkçe sözlük bu programda yok.");
    auto words = words_of(ctx, kDictionaryWordBytes, "Sözlüğe");
    if (!words) return fail_message(words.error());
    auto readings = ctx.state->dictionary->read(*words);
    if (!readings) return fail_message(readings.error());
    nlohmann::json known = nlohmann::json::object();
    for (std::size_t i = 0; i < words->size(); ++i) {
        if ((*readings)[i].known) known[(*words)[i]] = (*readings)[i].stems;
    }
    return answer_json(known);
}

CommandOutcome cmd_fold_words(CommandContext& ctx) {
    if (!ctx.state->folding) return fail_message("Yazı çevirisi bu programda yok.");
    auto words = words_of(ctx, kFoldWordBytes, "Yazı çevirisine");
    if (!words) return fail_message(words.error());
    nlohmann::json out = nlohmann::json::object();
    for (const std::string& word : *words) {
        if (out.contains(word)) continue;
        const services::FoldedWord folded = ctx.state->folding->fold(word);
        nlohmann::json pieces = nlohmann::json::array();
        for (const auto& piece : folded.pieces) pieces.push_back(nlohmann::json::array({piece.length, piece.reading}));
        out[word] = {
            {"pieces", std::move(pieces)}, {"otherScript", folded.other_script}, {"readings", folded.readings}};
    }
    return answer_json(out);
}

CommandOutcome cmd_calendar_words(CommandContext& ctx) {
    if (!ctx.state->folding) return fail_message("Yazı çevirisi bu programda yok.");
    const services::CalendarWords& calendar = ctx.state->folding->calendar();
    return answer_json(nlohmann::json{{"months", calendar.months}, {"yearWords", calendar.year_words}});
}

}  // namespace helvo::commands
