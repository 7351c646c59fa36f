#pragma once

// A whole document fetched by a thread of its own while the calling thread
// goes on handling its events: the window paints and takes Stop, its close
// box and a termination signal while a slow server sends. The fetch ends
// within a moment of the global cancel flag's rise (Stop and the exit raise
// it), and a reply longer than its limit is refused rather than kept.

#include <QString>

struct CCaptureRequest {
    QString url;
    QString user;
    QString password;
    qint64 maxBytes = 0;
};

struct CCaptureResult {
    bool fetched = false;
    // The global cancel flag ended the fetch: a stop, not a failure to show.
    bool stopped = false;
    QString text;
    QString errorText;
};

CCaptureResult CaptureWhileHandlingEvents(const CCaptureRequest& request);
