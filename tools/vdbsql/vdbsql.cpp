// vdbsql: runs SQL statements against a database of the built-in engine
// through the engine's C interface.
//
//   vdbsql [-e] DATABASE [FILE]
//   vdbsql --help
//
// Statements come from FILE, or standard input, one statement per line (a
// ";" at its end ends it too and is not part of it); empty lines and lines
// that begin with "--" are skipped. COMMIT and ROLLBACK lines (WORK may
// follow) end the transaction; every other line is compiled, executed and,
// for a SELECT, fetched to its end. DATABASE is the database file (opened as
// named), or "@SYSTEM" for CREATE DATABASE and DROP DATABASE. The transaction
// still open at the end is committed, as closing a connection does, unless a
// statement of it failed: then it is rolled back, and a note on standard
// error says so.
//
// Output, one line each, in a form that stays the same from run to run; on
// standard output:
//   > the statement                    with -e
//   a result row                       values separated by tabs, NULL for null
//   (1 row), (N rows)                  rows inserted, updated or deleted
// on standard error, so that the rows stay apart from them (standard output
// is flushed first, so both in one place keep their order):
//   error N: text                      the engine code of a failure and its text
//   warning N: text                    a warning the statement or COMMIT raised
//   vdbsql: ...                        notes of the tool itself
// The texts come from the runtime's message file: SMMSGS when set, else
// msgfile.bin in SMBASE; without it the codes stand alone (a note on standard
// error says so once).
// The database keeps its texts in code page 1252, as the runtime does; in a
// UTF-8 locale (LC_ALL, LC_CTYPE, LANG) the statements read are converted from
// UTF-8 and the lines printed to it, as the runtime's terminal does.
// Statements typed at a terminal have their output flushed as each ends;
// from a file or a pipe it leaves in full buffers.
// Exit status: 0 when every statement worked, 1 when one failed (the others
// still ran), 2 for a wrong command line or a database that cannot be opened.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/codepage.h"
#include "sm_msgs.h"
#include "vdb_api.h"

namespace {

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The first words of a line (up to `most`), in upper case: all a line's
// kind needs, so a long INSERT is not copied or upper-cased as a whole.
std::vector<std::string> leading_words(const std::string& line, size_t most) {
    std::vector<std::string> out;
    out.reserve(most);  // one allocation, not one for each word
    std::string word;
    for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ';') {
            if (!word.empty()) {
                out.push_back(upper(word));
                if (out.size() == most) return out;
            }
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) out.push_back(upper(word));
    return out;
}

// A COMMIT or ROLLBACK line (its first three words given): 'C', 'R', or 0 for
// any other statement.
char transaction_command(const std::vector<std::string>& w) {
    if (w.empty() || w.size() > 2 || (w.size() == 2 && w[1] != "WORK")) return 0;
    if (w[0] == "COMMIT") return 'C';
    if (w[0] == "ROLLBACK") return 'R';
    return 0;
}

// One result column: the type it is fetched as and its buffer.
struct Column {
    int16_t type = 0;
    std::vector<char> buffer;
    int16_t indicator = 0;
};

// Writes a double as "%.15g" writes it. A value that is a decimal of at most
// 15 significant digits with up to 6 after the point (most data) is found by
// scaling it by a power of ten to a whole number and dividing back: when the
// quotient is the value, that decimal reads back as the value, and so it is
// the value rounded to 15 digits (a normal double lies within half a unit of
// its last bit of the decimal, closer than half a step of 15 digits). Its
// digits are then laid out directly, as fixed notation (the decimal exponent
// is within -4 to 14); anything else goes through to_chars with the
// precision, which is slower.
char* write_double(char* first, char* last, double v) {
    static constexpr double kTens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double magnitude = std::fabs(v);
    if (magnitude < 1e15 && magnitude >= 1e-4) {
        for (int j = 0; j < 7; ++j) {
            const double scaled = magnitude * kTens[j];
            if (scaled >= 1e15) break;
            const auto n = static_cast<int64_t>(std::llround(scaled));
            if (static_cast<double>(n) / kTens[j] != magnitude) continue;
            char digits[24];
            const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
            char* out = first;
            if (std::signbit(v)) *out++ = '-';
            if (count <= j) {
                *out++ = '0';
                *out++ = '.';
                for (int i = count; i < j; ++i) *out++ = '0';
                std::memcpy(out, digits, static_cast<size_t>(count));
                return out + count;
            }
            std::memcpy(out, digits, static_cast<size_t>(count - j));
            out += count - j;
            if (j > 0) {
                *out++ = '.';
                std::memcpy(out, digits + count - j, static_cast<size_t>(j));
                out += j;
            }
            return out;
        }
    }
    return std::to_chars(first, last, v, std::chars_format::general, 15).ptr;
}

bool g_texts = false;  // the message texts are loaded
bool g_utf8 = false;   // the locale's character set is UTF-8

// A text of the database or the message file as it is printed.
std::string shown(const std::string& text) { return g_utf8 ? cp1252_to_utf8(text) : text; }

// The most bytes put_value writes for a column: a text's bytes each as up
// to 3 bytes of UTF-8, a number's 64.
size_t widest_value(const Column& c) { return c.type == 106 ? c.buffer.size() * 3 + 4 : 64; }

// Writes a text of the database at out as it is printed; returns its end.
// Only a text with a byte past 7 bits is converted: the others are the same
// in UTF-8, and a result's lines are mostly numbers and such texts.
char* put_shown(char* out, const char* text) {
    const size_t n = std::strlen(text);
    bool plain = true;
    if (g_utf8) {
        size_t i = 0;
        for (; plain && i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, text + i, sizeof word);
            plain = (word & 0x8080808080808080ULL) == 0;
        }
        for (; plain && i < n; ++i) plain = static_cast<unsigned char>(text[i]) < 0x80;
    }
    if (plain) {
        std::memcpy(out, text, n);
        return out + n;
    }
    const std::string converted = cp1252_to_utf8(std::string_view(text, n));
    std::memcpy(out, converted.data(), converted.size());
    return out + converted.size();
}

// Writes one column's value at out (widest_value bytes of room) and returns
// its end: NULL for null, an integer in decimal, a float to 7 significant
// digits and a double to 15 (as "%.7g" and "%.15g" write them), a text as it
// is printed.
char* put_value(char* out, const Column& c) {
    if (c.indicator == -1) {
        std::memcpy(out, "NULL", 4);
        return out + 4;
    }
    switch (c.type) {
    case 102: {
        int32_t v;
        std::memcpy(&v, c.buffer.data(), sizeof v);
        return std::to_chars(out, out + 64, v).ptr;
    }
    case 103: {
        float v;
        std::memcpy(&v, c.buffer.data(), sizeof v);
        return std::to_chars(out, out + 64, static_cast<double>(v), std::chars_format::general, 7).ptr;
    }
    case 104: {
        double v;
        std::memcpy(&v, c.buffer.data(), sizeof v);
        return write_double(out, out + 64, v);
    }
    default: return put_shown(out, c.buffer.data());
    }
}

// Loads the engine's message texts; false when the message file is not there.
bool messages_load() {
    std::string path;
    if (const char* named = std::getenv("SMMSGS"); named != nullptr && *named != '\0') {
        path = named;
    } else if (const char* base = std::getenv("SMBASE"); base != nullptr && *base != '\0') {
        path = std::string(base) + "/msgfile.bin";
    } else {
        std::fprintf(stderr, "vdbsql: neither SMMSGS nor SMBASE is set: errors are shown by their codes only\n");
        return false;
    }
    if (sm_msgread("DM", DM_MSGS, MSG_FILENAME, const_cast<char*>(path.c_str())) != 0) {
        std::fprintf(stderr, "vdbsql: cannot read the message file %s: errors are shown by their codes only\n",
                     path.c_str());
        return false;
    }
    return true;
}

// "error N: text" (or "warning N: text") for an engine code.
std::string code_line(const char* kind, int code) {
    std::string line = std::string(kind) + " " + std::to_string(code);
    if (!g_texts) return line;
    char text[1024];
    vdb_error_text(code, text, sizeof text);
    if (text[0] != '\0') line += ": " + shown(text);
    return line;
}

// An error or warning line, on standard error after what standard output holds.
void note(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
}

class Session {
public:
    // interactive: the statements are typed, so each one's output is
    // flushed at its end; read from a file or a pipe, output leaves in full
    // buffers.
    Session(VdbDatabase* db, bool echo, bool interactive) : db_(db), echo_(echo), interactive_(interactive) {}

    void line(const std::string& raw) {
        std::string text = trim(raw);
        if (text.empty() || text.compare(0, 2, "--") == 0) return;
        if (echo_) std::printf("> %s\n", shown(text).c_str());
        while (!text.empty() && text.back() == ';') text = trim(text.substr(0, text.size() - 1));
        if (text.empty()) return;
        std::vector<std::string> w = leading_words(text, 3);
        if (char command = transaction_command(w)) {
            // A warning COMMIT or ROLLBACK raises is shown; the one they
            // leave in place is the last statement's, shown with it.
            const int before = vdb_warning;
            int rc = command == 'C' ? vdb_commit(db_) : vdb_rollback(db_);
            if (rc != 0) failed(rc);
            if (vdb_warning != 0 && vdb_warning != before) note(code_line("warning", vdb_warning));
            // A busy commit keeps the transaction open.
            if (rc != 50) {
                failed_in_transaction_ = false;
                in_transaction_ = false;
            }
        } else {
            // Every statement but a query, CREATE DATABASE and DROP DATABASE
            // belongs to the open transaction.
            const bool on_database = w.size() > 1 && (w[0] == "CREATE" || w[0] == "DROP") && w[1] == "DATABASE";
            if (!w.empty() && w[0] != "SELECT" && !on_database) in_transaction_ = true;
            statement(text, w.empty() ? std::string() : w[0]);
        }
        if (interactive_) std::fflush(stdout);
    }

    // The end of the input: the open transaction is committed when it
    // closes, unless one of its statements failed; then it is rolled back.
    void end() {
        if (!failed_in_transaction_ || !in_transaction_) return;
        int rc = vdb_rollback(db_);
        if (rc != 0) {
            failed(rc);
            return;
        }
        note("vdbsql: rolled back: a statement of the unfinished transaction failed");
    }

    bool any_failed() const { return any_failed_; }

private:
    // kind: the statement's first word in upper case.
    void statement(const std::string& text, const std::string& kind) {
        VdbStatement* st = nullptr;
        int rc = vdb_statement_new(db_, &st, "");
        if (rc == 0) rc = vdb_prepare(st, text.c_str());
        if (rc == 0) rc = vdb_execute(st, nullptr);
        if (rc == 0) {
            if (kind == "INSERT" || kind == "UPDATE" || kind == "DELETE") {
                if (vdb_rows_affected == 1) std::printf("(1 row)\n");
                else std::printf("(%d rows)\n", vdb_rows_affected);
            } else {
                rc = rows(st);
            }
        }
        if (rc != 0) failed(rc);
        if (vdb_warning != 0) note(code_line("warning", vdb_warning));
        if (st != nullptr) vdb_statement_free(st);
    }

    // Fetches and prints every row of an executed statement. Returns the
    // code of a failure, or 0.
    int rows(VdbStatement* st) {
        VdbHostArray probe{0, 0, nullptr};
        int rc = vdb_describe(st, &probe);
        if (rc != 0 || probe.count <= 0) return rc;
        VdbHostArray* array = vdb_host_array_new(probe.count);
        if (array == nullptr) return 1;
        vdb_describe(st, array);
        std::vector<Column> columns(static_cast<size_t>(array->count));
        for (int i = 0; i < array->count; ++i) {
            VdbHostValue& h = array->entries[i];
            Column& c = columns[static_cast<size_t>(i)];
            int length = 0;
            switch (h.type) {
            case 101:
            case 102: c.type = 102; length = 4; break;
            case 103: c.type = 103; length = 4; break;
            case 104: c.type = 104; length = 8; break;
            case 105: c.type = 106; length = 19; break;
            case 106: c.type = 106; length = h.length > 0 ? h.length : 1; break;
            default: c.type = 106; length = 64; break;
            }
            c.buffer.assign(static_cast<size_t>(length) + 1, 0);
            h.type = c.type;
            h.length = static_cast<int16_t>(length);
            h.data = c.buffer.data();
            h.indicator = &c.indicator;
        }
        // The lines go out some 64 KiB at a time, their texts as printed,
        // written into a buffer with room for the longest line past that.
        constexpr size_t kFlushAt = 65536;
        size_t longest = 1;
        for (const Column& c : columns) longest += widest_value(c) + 1;
        // Left unfilled: its memory is touched only as far as lines are
        // written (a query of one short row writes a few bytes of it).
        const std::unique_ptr<char[]> buffer(new char[kFlushAt + longest]);
        char* const lines = buffer.get();
        size_t used = 0;
        for (;;) {
            rc = vdb_fetch(st, array);
            if (rc != 0) break;
            char* out = lines + used;
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) *out++ = '\t';
                out = put_value(out, columns[i]);
            }
            *out++ = '\n';
            used = static_cast<size_t>(out - lines);
            if (used >= kFlushAt) {
                std::fwrite(lines, 1, used, stdout);
                used = 0;
            }
        }
        std::fwrite(lines, 1, used, stdout);
        vdb_host_array_free(array);
        return rc == 6 ? 0 : rc;
    }

    void failed(int rc) {
        note(code_line("error", rc));
        any_failed_ = true;
        failed_in_transaction_ = true;
    }

    VdbDatabase* db_;
    bool echo_;
    bool any_failed_ = false;
    bool failed_in_transaction_ = false;
    bool in_transaction_ = false;  // a statement that changes the database ran since the last COMMIT or ROLLBACK
    bool interactive_;
};

constexpr const char* kUsage =
    "usage: vdbsql [-e] DATABASE [FILE]\n"
    "Runs SQL statements, one a line, from FILE or standard input on DATABASE,\n"
    "a database file of the built-in engine (\"@SYSTEM\" for CREATE DATABASE and\n"
    "DROP DATABASE), and prints result rows and counts on standard output,\n"
    "errors, warnings and notes on standard error.\n"
    "  -e          print each statement before its results\n"
    "  -h, --help  print this text\n"
    "Statements up to a COMMIT or ROLLBACK line form one transaction. A statement\n"
    "that fails changes nothing. A transaction still open at the end of the\n"
    "input is committed, or rolled back whole when one of its statements failed;\n"
    "a COMMIT line commits what the statements that worked did.\n"
    "Error texts come from the message file: SMMSGS, else SMBASE/msgfile.bin.\n"
    "Exit status 1 when a statement failed, 2 for a wrong command line or a\n"
    "database that cannot be opened.\n";

// A wrong command line: why, then the usage text, on standard error.
int usage(const std::string& why) {
    std::fprintf(stderr, "vdbsql: %s\n%s", why.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool echo = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-e") == 0) echo = true;
        else if (argv[i][0] == '-') return usage(std::string("unknown option ") + argv[i]);
        else args.emplace_back(argv[i]);
    }
    if (args.empty()) return usage("no database named");
    if (args.size() > 2) return usage("too many arguments");

    std::ifstream file;
    if (args.size() == 2) {
        file.open(args[1]);
        if (!file) {
            std::fprintf(stderr, "vdbsql: cannot read %s\n", args[1].c_str());
            return 2;
        }
    }
    // The output goes through stdio alone: standard input reads in blocks of
    // its own, and a line read flushes nothing (a typed statement's output is
    // flushed as it ends).
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    std::istream& in = args.size() == 2 ? static_cast<std::istream&>(file) : std::cin;

    g_texts = messages_load();
    g_utf8 = locale_is_utf8();
    VdbDatabase* db = nullptr;
    int rc = vdb_connect(&db, args[0].c_str());
    if (rc != 0) {
        std::fprintf(stderr, "vdbsql: cannot open %s: %s\n", args[0].c_str(), code_line("error", rc).c_str());
        return 2;
    }
    if (vdb_warning != 0) note(code_line("warning", vdb_warning));

    Session session(db, echo, args.size() == 1 && isatty(STDIN_FILENO) == 1);
    std::string line;
    while (std::getline(in, line)) session.line(g_utf8 ? utf8_to_cp1252(line) : line);
    session.end();

    // Closing commits the open transaction: its failure, or a warning the
    // close raised.
    rc = vdb_disconnect(db);
    if (rc != 0) note(code_line("error", rc));
    else if (vdb_warning != 0) note(code_line("warning", vdb_warning));
    std::fflush(stdout);
    return rc != 0 || session.any_failed() ? 1 : 0;
}
