// Letter case of tag texts and find / replace in them, by Unicode's rules
// (ICU): Title Case by ICU's word breaks with small words kept lower case
// inside a title, Sentence case by its sentence breaks, lower and UPPER
// case; find / replace of plain text or of a regular expression.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace session {

enum class TCaseMode { cmTitle, cmSentence, cmLower, cmUpper };

// "title", "sentence", "lower", "upper"; false for another word.
bool ParseCaseMode(std::string_view word, TCaseMode& mode);

// The small words Title Case keeps lower case inside a title (never as its
// first or last word): a, an, and, of, the, ...
const std::vector<std::string>& DefaultSmallWords();

// The text (UTF-8; bytes that are not UTF-8 become U+FFFD) in that case.
// The letter case does not depend on the user's language (Turkish dotted
// and dotless i included: the root rules).
std::string ChangeCase(std::string_view text, TCaseMode mode,
                       const std::vector<std::string>& smallWords = DefaultSmallWords());

// Find / replace. With `regex`, `find` is an ICU regular expression and the
// replacement may name its groups ($1); otherwise both are plain text.
struct TReplace {
    std::string Find;
    std::string Replacement;
    bool Regex = false;
};

// Why the replace cannot be used: an empty text to find, a regular
// expression that does not compile (with the position); "" when it can.
std::string ReplaceRefusal(const TReplace& replace);

// Every match replaced. `error` is set (and the text given back as it was)
// when the expression takes too long on this text or its replacement is bad.
std::string ReplaceAll(std::string_view text, const TReplace& replace, std::string& error);

} // namespace session
