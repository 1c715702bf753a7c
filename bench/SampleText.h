#pragma once
// A text of 10,000 characters for the text-view benchmarks: words, Japanese, and many
// invisible characters (spaces, tabs, no-break and zero-width spaces, ideographic
// spaces), in lines of about 140 characters.
#include <QChar>
#include <QString>
#include <iterator>

inline QString SampleText() {
    const QString pieces[] = {"word",
                              " ",
                              "\t",
                              "text",
                              QString(QChar(0x3000)),
                              "組版",
                              " ",
                              "line",
                              QString(QChar(0x00A0)),
                              "InDesign",
                              QString(QChar(0x200B)),
                              " "};
    QString text;
    int n = 0, column = 0;
    while (text.size() < 10000) {
        const QString& piece = pieces[n++ % std::size(pieces)];
        text += piece;
        column += static_cast<int>(piece.size());
        if (column > 140) {
            text += '\n';
            column = 0;
        }
    }
    text.truncate(10000);
    return text;
}
