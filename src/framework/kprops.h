#pragma once

// The framework's ordered list of named text entries, and its "name=value"
// file. Names are unique when compared with case, so "Yes" and "yes" are two
// entries; a lookup that ignores case finds the one added first. Names
// compare without regard to case as A to Z compare as a to z, every other
// character by its code. The entries lie side by side in list order; a long
// list also keeps an index ordered by name for its lookups, a short one (the
// attributes of an XML element, read by the thousand) is searched in order.

#include <QString>

#include <map>
#include <span>
#include <utility>
#include <vector>

struct KPROP {
    QString name;  // never empty
    QString value;
    QString extra1;
    QString extra2;
    int index = 0;  // position in the list order, from 0
};

class KPROPS {
public:
    // The two sizing numbers are kept for the callers that pass them; no
    // operation depends on them.
    explicit KPROPS(short initialSize = 100, short growBy = 10);
    ~KPROPS();
    KPROPS(const KPROPS&) = delete;
    KPROPS& operator=(const KPROPS&) = delete;
    KPROPS(KPROPS&&) noexcept;
    KPROPS& operator=(KPROPS&&) noexcept;

    // Adds an entry at the end, or replaces value and extras of the entry of
    // exactly that name (its place stays). 0 only for an empty name. A value
    // handed over is taken, not copied.
    int Add(const QString& name, QString value = {}, const QString& extra1 = {},
            const QString& extra2 = {});
    // Adds each pair in order with empty extras; 0 at the first refusal.
    int AddPairs(std::span<const std::pair<QString, QString>> pairs);
    // Room for `count` entries in all, so that adding them allocates once.
    void Reserve(int count);

    // The entry's index, or -1.
    int FindIndex(const QString& name, bool ignoreCase = false) const;
    // The entry's value, or an empty text when there is none.
    QString GetValue(const QString& name, bool ignoreCase = false) const;
    // Lower-cases the name, then looks it up with case.
    QString GetValueNoCase(const QString& name) const;

    // A field of entry i; "OVERFLOW" when i is negative or not below Count().
    QString GetNameAt(int index) const;
    QString GetValueAt(int index) const;
    QString GetExtra1At(int index) const;
    QString GetExtra2At(int index) const;
    // Entry i, or null when out of range.
    const KPROP* At(int index) const;
    int Count() const { return static_cast<int>(m_order.size()); }

    // Sets both extras of the entry of exactly that name; 0 when there is none.
    int SetExtras(const QString& name, const QString& extra1, const QString& extra2);
    // Deletes every entry after entry i; 0 (nothing deleted) when i is out of range.
    int TruncateAfter(int index);
    // TruncateAfter at the entry of exactly that name; 1 even when it is absent.
    int TruncateAfterName(const QString& name);
    void Clear();
    // Adds every entry of the other list in its order; 0 for a missing list.
    int Merge(const KPROPS* other);
    // Puts the list into the index's order (case-insensitive, case variants in
    // the order they were added) and renumbers the entries.
    void Sort();

    // Characters stripped from every name added or looked up, and from every
    // value added (at most 50 characters each).
    void SetNameFilter(const QString& characters);
    void SetValueFilter(const QString& characters);

    // Writes the list as debug lines when the debug level is at least the minimum.
    void DumpToLog(int minimumLevel, const QString& title, const QString& prefix) const;
    // How debug lines show the entries of this list: a list whose entries
    // may hold a secret in part, in a name (a tab's action) as in a value,
    // gives a function that masks that part of each; null shows them as
    // they are.
    using TraceMask = QString (*)(const QString& text);
    void SetTraceMask(TraceMask mask) { m_nameMask = m_traceMask = mask; }
    // A confidential list (credentials) shows only its names in debug lines:
    // values and extras are masked whole.
    void SetConfidential(bool confidential);
    // A list of which some entries hold a secret whole (the settings, whose
    // stored credentials lie among the preferences) gives the test of their
    // names: debug lines mask the values and extras of those entries whole
    // and show the rest of the list as it is.
    using SecretEntry = bool (*)(const QString& name);
    void SetSecretEntries(SecretEntry isSecret) { m_secretEntry = isSecret; }

    // Adds the entries of a "name=value" file: UTF-8 in text mode (a carriage
    // return ending a line is dropped), UTF-16LE in binary mode. Lines that are
    // empty or begin with "#" are skipped. A line without "=", or with a name
    // that could not be stored again, is logged and skipped, the later lines
    // still load, and the result is then 0; so it is too when bytes that are
    // not UTF-8 were replaced. Further "=" signs belong to the value; nothing
    // is trimmed.
    int FileLoad(const QString& path, bool binary);
    // Writes the list atomically as a "name=value" file behind a header line.
    // A line break inside a value is written as "%0d"/"%0a" (DecodeNewlines
    // turns it back). A name that cannot be read back (holding "=" or a line
    // break, or beginning with "#") is left out with a warning, and the result
    // is then 0; the extras are never stored.
    int FileStore(const QString& path, bool binary) const;
    // Whether FileStore can write the name so that FileLoad reads it back.
    static bool IsStorableName(const QString& name);

private:
    // A value or extra of the entry of that name, and a name, as debug
    // lines may show it.
    QString traced(const QString& name, const QString& text) const;
    QString tracedName(const QString& name) const;

    struct NoCaseLess {
        bool operator()(const QString& left, const QString& right) const;
    };
    // Name to position in m_order; case variants in the order they were added.
    using NameIndex = std::multimap<QString, int, NoCaseLess>;

    // The position of the entry, or -1; the name is filtered first.
    int find(const QString& name, bool ignoreCase) const;
    // The same for a name filtered already.
    int findKey(const QString& key, bool ignoreCase) const;
    bool indexed() const;
    void rebuildIndex();
    QString filteredName(const QString& name) const;
    void eraseFromIndex(const KPROP& entry);
    const QString& fieldAt(int index, QString KPROP::*field) const;

    NameIndex m_index;
    std::vector<KPROP> m_order;
    QString m_nameFilter;
    QString m_valueFilter;
    TraceMask m_traceMask = nullptr;  // values and extras
    TraceMask m_nameMask = nullptr;
    SecretEntry m_secretEntry = nullptr;
};
