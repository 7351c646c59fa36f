#pragma once

// The URL test and the escapes for locators that go into URLs. Form-style
// encoding and decoding are EncodeForURL and DecodeFromURL (settings/urlcoding.h).

#include <QByteArrayView>
#include <QString>

// True for a text that begins with "http://", "https://", "ftp://",
// "file://", "telnet://" or "javascript:" (with case), or is "about:blank".
bool IsURL(const QString& text);

// Every "#" becomes "%23".
QString EscapeHashMarks(const QString& text);

// Escapes the characters that may not stand in a URL, and those that end a
// query's value: blank " # % & + < > [ \ ] ^ ` { | } ~. A comma is escaped
// unless an "@" follows it before the next comma (a user@host list). Every
// other character, control and non-ASCII ones too, stays as it is.
QString EscapeURLChars(const QString& text);

// A value in a URL's query: the printable ASCII characters stay but for the
// blank and the four that would end or change a value, "&", "#", "+" and
// "%"; those and every other character (control characters, and anything
// outside ASCII, as UTF-8) are percent-encoded. List separators such as ","
// and "@" stay, and so does "/".
QString EscapeQueryValue(const QString& text);

// Percent-encodes the ASCII characters given, and "%" itself so that the
// result decodes back; every other character stays as it is.
QString PercentEncodeOnly(const QString& text, QByteArrayView escaped);
