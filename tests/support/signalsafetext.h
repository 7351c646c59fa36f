#pragma once

// A line of text built without allocating, for a signal handler to write:
// what a crash prints may neither take a lock nor call the allocator, which
// the crash may have interrupted. Text that does not fit is cut.

#include <unistd.h>

#include <cstddef>

class CSignalSafeText {
public:
    CSignalSafeText& operator<<(const char* text) {
        while (text != nullptr && *text != '\0' && m_length + 1 < sizeof m_text) {
            m_text[m_length++] = *text++;
        }
        m_text[m_length] = '\0';
        return *this;
    }

    CSignalSafeText& operator<<(long number) {
        char digits[24];
        size_t count = 0;
        unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number)
                                             : static_cast<unsigned long>(number);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0) {
            *this << "-";
        }
        while (count > 0) {
            const char digit[] = {digits[--count], '\0'};
            *this << digit;
        }
        return *this;
    }

    const char* Text() const { return m_text; }

    void WriteTo(int descriptor) const {
        for (size_t written = 0; written < m_length;) {
            const ssize_t count = ::write(descriptor, m_text + written, m_length - written);
            if (count <= 0) {
                return;
            }
            written += static_cast<size_t>(count);
        }
    }

private:
    char m_text[1024] = {};
    size_t m_length = 0;
};
