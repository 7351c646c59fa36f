#pragma once

// A World View file read a piece at a time while its pieces are parsed,
// never held whole: at start-up, reading a file of tens of megabytes into
// fresh memory first took about as long as its parse. The
// file is read as the whole-file read takes it (a carriage return is
// dropped), and accepted only as that read would take it: valid UTF-8 that
// holds a "<tree>" and a "</tree>". Any other file is for the whole-file
// read, which reads Latin-1 and says what is wrong, except a pipe's, whose
// bytes are gone: the source's refusal says why it was not taken. A file
// that is slow to come (a pipe, a far file system) is waited for in short
// waits, between which a stop is seen.

#include "tree/asidetreeparse.h"

#include <QString>

CAsideSource WorldViewFileSource(QString path);

// Why a text without the tree's tags is no World View.
QString NoWorldViewTreeText();
