#pragma once

// Whether a text is well-formed XML, and if not, why and where: for error
// texts that tell the user what to look at in a damaged file.

#include <QString>

// Expat's reason with the line and column where it stopped, as the readers
// report it ("unclosed token at line 4, column 2"); empty for a well-formed
// text. The text is read as the readers read it, without its declaration.
QString XmlSyntaxError(const QString& text);
