#pragma once
#include "platform/error/Error.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace ini {

// A settings file that cannot be read or written; the message is the user's Spanish text.
class IniError : public ::Error {
public:
    IniError(const QString& message, const QString& path);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// An INI file as the Windows profile functions see it: sections and keys found ignoring case,
// the first of duplicated entries wins, blanks around keys and values are dropped, and values
// are otherwise taken as they are (no quotes, no escapes: "a,b" is one value). Lines the file
// holds besides entries (comments, blank lines) are kept in place when it is saved.
//
// Changes stay in memory until save(), which replaces the file atomically.
class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty one. Throws IniError when the
    // file exists but cannot be read.
    explicit IniFile(const QString& path);

    const QString& path() const { return path_; }
    bool exists() const; // the file is on disk (now)

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;                   // file order
    QStringList keys(const QString& section) const; // file order

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Whole decimal number; a missing, empty or unconvertible value gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // Read as a whole number: any value other than 0 is true.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "1" or "0"
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    // Writes the whole file as UTF-8 with "\r\n" lines, through a temporary file renamed over
    // the old one, so a crash never leaves half a file. Throws IniError.
    void save() const;

    // Decodes file bytes: UTF-8 when they are valid UTF-8 (a byte-order mark is dropped),
    // Windows-1252 otherwise.
    static QString decode(const QByteArray& bytes);
    static QString fromWindows1252(const QByteArray& bytes);

private:
    struct Line {
        QString key; // empty for a line that is no entry
        QString value;
        QString raw; // the line as read, for lines that are no entry
    };
    struct Section {
        QString name; // empty for the lines before the first section
        bool header = true;
        std::vector<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Line* findLine(const QString& section, const QString& key) const;
    void parse(const QString& text);

    QString path_;
    std::vector<Section> sections_;
};

} // namespace ini
