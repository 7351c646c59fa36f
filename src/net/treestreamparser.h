#pragma once

// Reads a tree reply into the events of the tree pipe (net/treeevents.h) as
// its pieces come: the download thread feeds it the bytes of a reply as they
// arrive, the UI thread the text of a World View or a reply it was given
// whole. What the events carry is what the XML reader hands its handlers
// (CWireXmlReader): attribute names in lower case, a name that two
// attributes share once lowered holding the later value in the earlier
// place, an element's own text trimmed, documents nested deeper than the
// reader takes refused.
//
// A reply's bytes are UTF-8 whatever its declaration says; white space
// before the document is skipped, and of a SOAP envelope only the inside of
// its body is read, as the reader prepares a whole text. A text is read as
// it is given: the caller prepares it (XmlPrepareDocument).

#include "net/treeevents.h"

#include <expat.h>

#include <QString>

#include <atomic>
#include <string>
#include <vector>

class CTreeStreamParser {
public:
    enum class Input { Utf8Bytes, Utf16Text };

    CTreeStreamParser(Input input, CTreeEventWriter& writer);
    ~CTreeStreamParser();
    CTreeStreamParser(const CTreeStreamParser&) = delete;
    CTreeStreamParser& operator=(const CTreeStreamParser&) = delete;

    // The next piece of the document; `final` with the last. The last piece
    // read whole writes the complete event, a refused document the failure
    // event. False once the document was refused, the parse stopped or the
    // reader went away.
    bool Feed(const char* bytes, qsizetype length, bool final);
    bool Feed(QStringView text, bool final);

    // A flag another thread raises to stop the parse (a cancelled download);
    // the program's cancel flag stops it too. Looked at with every piece fed
    // and every few hundred elements.
    void SetAbortFlag(const std::atomic<bool>* abort) { m_abort = abort; }
    // Whether the parse has stopped, or is asked to stop now: a feeder that
    // waits for its next piece looks between its waits.
    bool StopAsked();
    // Why the document was refused; empty while it was not.
    const QString& Error() const { return m_error; }

private:
    static void XMLCALL onStart(void* parser, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* parser, const XML_Char* name);
    static void XMLCALL onText(void* parser, const XML_Char* text, int length);

    bool parse(const char* bytes, int length, bool final);
    // Skips the byte order mark and white space before a reply's document;
    // false when the parse failed meanwhile.
    bool skipLeadingSpace(QByteArrayView& bytes);
    // Whether the element starting goes out, given the SOAP envelope rule.
    bool startsShown(QStringView name);
    bool endsShown();
    void writeStart(QStringView name, const XML_Char** attributes);
    // Whether the text that follows is an element's own: only the text
    // between an element's start and its first child's start or its end is.
    void takeText(bool take);
    void refuse(const QString& message);
    void stop();
    // Whether the abort flag or the program's cancel flag is up.
    bool stopWanted() const;
    bool keepGoing();

    CTreeEventWriter& m_writer;
    XML_Parser m_parser = nullptr;
    const std::atomic<bool>* m_abort = nullptr;
    QString m_error;
    bool m_stopped = false;
    bool m_inDocument = false;
    // Bytes of a byte order mark met at the start; -1 once none can come.
    int m_markBytes = 0;
    unsigned m_elementsUntilLook = 0;
    std::size_t m_depth = 0;
    // The SOAP envelope: outside its body nothing is shown; its body's
    // depth while inside it.
    enum class Soap { Undecided, None, Outside, Inside, After };
    Soap m_soap = Soap::Undecided;
    std::size_t m_bodyDepth = 0;
    // The text of the innermost element since its start, while no end tag
    // came after it.
    std::u16string m_text;
    // Attribute names lowered, with the index of their value.
    std::vector<std::pair<QString, int>> m_lowered;
};
