#pragma once

// The web engine's sandbox and the root user. Chromium refuses to start as
// root with its sandbox on ("Running as root without --no-sandbox is not
// supported"), and containers and fresh virtual machines run everything as
// root: there, and only there, the program turns the sandbox off itself.

// Turns the sandbox off (QTWEBENGINE_DISABLE_SANDBOX) when the program runs
// as root; call it before the QApplication exists. True when it runs as root.
bool TurnOffWebSandboxForRoot();
