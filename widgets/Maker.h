// Who made Trackmill, as the window's caption and the About page name it,
// and the lines of the credits panel.
#pragma once

#include <QString>
#include <QStringList>

namespace maker {

inline constexpr const char* Name = "Quernworks Software";
// The web domain: the caption's tail and the About page's "... webpage:".
inline constexpr const char* Domain = "qwsoft.example";
// The web host (the hyperlink label's URL) and the address it shows.
inline constexpr const char* Host = "www.qwsoft.example";
inline constexpr const char* Address = "http://www.qwsoft.example";
inline constexpr const char* Contact = "info@qwsoft.example";
inline constexpr const char* Copyright = "Copyright (C) 1999 Quernworks Software";
// The home page of the player remote, which the badge credits.
inline constexpr const char* BadgePage = "http://www.qwsoft.example/mp3remote/";

// The 25 lines of the credits panel.
inline QStringList CreditLines()
{
    QStringList lines;
    auto empty = [&](int n) {
        for (int i = 0; i < n; ++i)
            lines << QString();
    };
    empty(5);
    lines << "Trackmill - Beta Version 1.2";
    empty(1);
    lines << Copyright << Domain;
    empty(4);
    lines << "Trackmill is a powerful ID3 Tag editor," << "mp3 files renamer, playlist builder and editor.";
    empty(3);
    lines << "For questions, bugs, suggestion and info" << QStringLiteral("email at ") + Contact;
    empty(4);
    lines << "Ver. 1.3 - 19 September, 1999";
    return lines;
}

} // namespace maker
