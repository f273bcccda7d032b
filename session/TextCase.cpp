/*
 * Changes the letter case of UTF-8 text and replaces text in it, plainly or by regular expression.
 * Case changes and regular expressions go through ICU's UTF-16 strings and back, while plain
 * replacing works on the bytes. ReplaceRefusal judges a replacement without any text; ReplaceAll
 * reports what shows only on a given text and then hands that text back unchanged.
 */
#include "session/TextCase.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace session {

namespace {

// Ill-formed bytes become U+FFFD here, so such text does not come back byte for byte.
icu::UnicodeString FromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The root locale keeps results independent of the user's language: "I" lowers to "i" on a Turkish
// system too.
const icu::Locale& Root()
{
    static const icu::Locale root = icu::Locale::getRoot();
    return root;
}

// The comparison is exact, so the list must be in lower case: an entry "The" would never match.
bool IsSmall(const icu::UnicodeString& lowerWord, const std::vector<std::string>& smallWords)
{
    const std::string word = ToUtf8(lowerWord);
    for (const std::string& small : smallWords)
        if (word == small)
            return true;
    return false;
}

// Lowers each word, then capitalises it unless it is a small word between the first and the last:
// "THE LORD OF THE RINGS" gives "The Lord of the Rings".
icu::UnicodeString TitleCase(const icu::UnicodeString& text, const std::vector<std::string>& smallWords)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(Root(), status));
    if (U_FAILURE(status))
        return icu::UnicodeString(text).toTitle(nullptr, Root());
    words->setText(text);
    // The words (segments with letters or numbers), start and end.
    std::vector<std::pair<int32_t, int32_t>> found;
    for (int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
         start = end, end = words->next())
        if (words->getRuleStatus() != UBRK_WORD_NONE)
            found.emplace_back(start, end);
    icu::UnicodeString out;
    int32_t at = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto [start, end] = found[i];
        out.append(text, at, start - at);
        icu::UnicodeString word(text, start, end - start);
        word.toLower(Root());
        // A lone word is both first and last, so it is capitalised even when small.
        const bool inside = i > 0 && i + 1 < found.size();
        if (!(inside && IsSmall(word, smallWords)))
            word.toTitle(nullptr, Root(), U_TITLECASE_NO_BREAK_ADJUSTMENT);
        out.append(word);
        at = end;
    }
    out.append(text, at, text.length() - at);
    return out;
}

} // namespace

// The match is exact ("Title" is refused), and an unknown word leaves mode untouched.
bool ParseCaseMode(std::string_view word, TCaseMode& mode)
{
    static const std::pair<std::string_view, TCaseMode> kModes[] = {
        {"title", TCaseMode::cmTitle}, {"sentence", TCaseMode::cmSentence},
        {"lower", TCaseMode::cmLower}, {"upper", TCaseMode::cmUpper},
    };
    for (const auto& [name, value] : kModes)
        if (word == name) {
            mode = value;
            return true;
        }
    return false;
}

const std::vector<std::string>& DefaultSmallWords()
{
    static const std::vector<std::string> words = {"a",  "an", "and", "as", "at", "but", "by",  "for", "from", "in",
                                                   "into", "nor", "of", "on", "or", "over", "the", "to", "vs", "with"};
    return words;
}

std::string ChangeCase(std::string_view text, TCaseMode mode, const std::vector<std::string>& smallWords)
{
    icu::UnicodeString u = FromUtf8(text);
    switch (mode) {
    case TCaseMode::cmLower: u.toLower(Root()); break;
    case TCaseMode::cmUpper: u.toUpper(Root()); break;
    case TCaseMode::cmTitle: u = TitleCase(u, smallWords); break;
    case TCaseMode::cmSentence: {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> sentences(icu::BreakIterator::createSentenceInstance(Root(), status));
        // Without an iterator the text stays as it was. Breaks depend on the letters given: "one.
        // two" becomes "One. two", as a lower-case letter after the full stop starts no sentence.
        if (U_SUCCESS(status))
            u.toTitle(sentences.get(), Root());
        break;
    }
    }
    return ToUtf8(u);
}

// Only the pattern is compiled here; a replacement naming a group the pattern lacks shows up in
// ReplaceAll, at the first match.
std::string ReplaceRefusal(const TReplace& replace)
{
    if (replace.Find.empty())
        return "the text to find is empty";
    if (!replace.Regex)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(FromUtf8(replace.Find), 0, where, status));
    if (U_FAILURE(status))
        return std::string("the regular expression is not valid (") + u_errorName(status) + " at position " +
               std::to_string(where.offset + 1) + ")";
    return {};
}

std::string ReplaceAll(std::string_view text, const TReplace& replace, std::string& error)
{
    error.clear();
    // An empty text would be found again at the same place, and the plain loop would never end.
    if (replace.Find.empty())
        return std::string(text);
    if (!replace.Regex) {
        std::string out;
        std::size_t at = 0;
        // The search goes on behind the hit, so inserted text is not searched: "aa" to "b" turns
        // "aaa" into "ba".
        for (std::size_t hit; (hit = text.find(replace.Find, at)) != std::string_view::npos;
             at = hit + replace.Find.size())
            out.append(text, at, hit - at).append(replace.Replacement);
        out.append(text, at);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it must outlive the matcher.
    const icu::UnicodeString input = FromUtf8(text);
    icu::RegexMatcher matcher(FromUtf8(replace.Find), input, 0, status);
    // A bound on the work per text, so no expression can hold a batch
    // (counted in ICU's steps, about a millisecond each).
    matcher.setTimeLimit(500, status);
    // find(status), not replaceAll: replaceAll takes a time-out for the end
    // of the matches and would report a text cut short as replaced.
    const icu::UnicodeString replacement = FromUtf8(replace.Replacement);
    icu::UnicodeString out;
    while (U_SUCCESS(status) && matcher.find(status) && U_SUCCESS(status))
        matcher.appendReplacement(out, replacement, status);
    if (U_SUCCESS(status))
        matcher.appendTail(out);
    // Matches already replaced in out are dropped, so a caller never gets a half-replaced text.
    if (U_FAILURE(status)) {
        error = status == U_REGEX_TIME_OUT ? "the regular expression takes too long on this text"
                                           : std::string("the replacement is not valid (") + u_errorName(status) + ")";
        return std::string(text);
    }
    return ToUtf8(out);
}

} // namespace session
