#pragma once

// Whole-file reads and writes of text files, and the existence test the rest
// of the program uses for paths.

#include <QByteArray>
#include <QString>

#include <functional>

// Writes the text as UTF-8 (no byte-order mark), replacing the file
// atomically: a failed write keeps the old file. 1, or 0 on failure.
int WriteStringToFile(const QString& path, const QString& text);
int WriteEntireFile(const QString& path, const QString& text);

// Takes a piece of a text that is being written, and empties it. A piece
// ends after a whole character.
using TextPieces = std::function<void(QString& piece)>;
// Writes the text that `write` makes, a piece at a time, as WriteEntireFile
// writes a whole one: `write` hands every piece to the function it is given,
// the last included. A large text is never held whole, as text or as UTF-8.
int WriteFileInPieces(const QString& path, const std::function<void(const TextPieces&)>& write);

// Reads a whole UTF-8 text file (a carriage return before a line feed is
// dropped) into the output; 0 for an empty path or an unreadable file.
int ReadTextFile(const QString& path, QString& output);

// Reads a whole UTF-8 file into the output. A file that is not valid UTF-8 is
// read as Latin-1 instead. The text keeps its XML declaration untouched: an
// XML reader hands it to expat as UTF-8 (QString::toUtf8) with "UTF-8" as the
// parser's encoding, which overrides the declaration however it is written.
// A byte-order mark stays as U+FEFF. 0 for an empty or unreadable path.
int ReadEntireUTF8File(const QString& path, QString& output);
// The same file's text as UTF-8 bytes, without decoding it: a file that is
// not valid UTF-8 is read as Latin-1 and handed on as UTF-8. What a large
// World View is parsed from. `stop`, when given, is asked between the
// pieces the file is read and converted in: once it says so the read ends
// with 0 and an empty output.
int ReadEntireUTF8Bytes(const QString& path, QByteArray& output,
                        const std::function<bool()>& stop = {});
// A file's bytes, read already, as ReadEntireUTF8Bytes hands them on: kept
// when they are UTF-8, else read as Latin-1 and converted. 0 (the output
// empty) once `stop` says so.
int Utf8BytesOf(QByteArray bytes, QByteArray& output, const std::function<bool()>& stop = {});

// Why a file could not be opened or read, from the error number, in the
// words of the program's file boxes: "It is a folder, not a file." or the
// system's text ("No such file or directory").
QString FileErrorText(int error);
// 0 when the path opens as a file to read (a pipe without a writer too),
// else why not: the error number, EISDIR for a folder.
int FileOpenError(const QString& path);
// Why the file at the path cannot be read, as FileErrorText says it, once a
// read of it failed.
QString FileOpenErrorText(const QString& path);

// 1 when the path exists (a symbolic link counts, even a dangling one); 0
// when it or a folder on the way is missing or the name is too long; 1 for
// any other failure, such as a folder that may not be searched.
int PathExists(const QString& path);
