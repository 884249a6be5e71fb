// The recording fake driver of the presentation layer.
//
// A driver entry (PiDriverCallback) that keeps every call in order, with the
// operation, the argument, the data pointer and a decoded copy of the record
// the data points to, and answers 0 unless the test says otherwise:
//
//   ost_test::FakePiDriver fake;              // installed as the driver until it goes
//   fake.answer(PI_OP_INIT, 5);               // refuse start-up
//   fake.handle(PI_OP_INIT, [](int, void* d) { ...; return 0; });
//   fake.colour_texts[3] = "0/128/128";
//   EXPECT_EQ(fake.ops(), (std::vector<int>{0, 4, 5, 7}));
//
// Without an answer or a handler the fake serves its test data: the alias
// entries of each kind (ops 4-7), the 16 colour texts (op 8), the driver
// options (op 10) and the three key-sequence tables (ops 13-15). Any other
// operation answers 0, so every operation can be made to fail by scripting an
// answer. A handler comes first, then a scripted answer, then the test data.
//
// In pass-through mode (pass_through) the fake stands in front of a real
// driver's entry: it records every call and hands the unscripted ones on.
//
// Texts the fake hands to the layer (colour texts, alias entries, the editor
// help path) live until the process ends, since the layer keeps them for the
// run. One fake is installed at a time; the driver entry it replaced is put
// back when it goes. Later issues' helpers (the scripted input of
// fakepiinput.h) hang their handlers on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pi/pidriver.h"

namespace ost_test {

// One call as the fake saw it. The decoded copy is taken before the fake
// answers, so it holds what the layer sent.
struct FakePiCall {
    int op;
    int arg;
    void* data;
    void* object;                  // the record's first word when it names an object
    std::vector<int64_t> values;   // the record's other values, in their order
    std::vector<std::string> texts;  // texts the record carries
};

// Decodes the record of one operation into a call.
using FakePiDecoder = std::function<void(FakePiCall& call)>;
// Handles one operation: (arg, data) -> result.
using FakePiHandler = std::function<int(int arg, void* data)>;

class FakePiDriver {
public:
    FakePiDriver();
    ~FakePiDriver();
    FakePiDriver(const FakePiDriver&) = delete;
    FakePiDriver& operator=(const FakePiDriver&) = delete;

    // The driver entry of the fake installed now.
    static int entry(int op, int arg, void* data);
    // The fake installed now, or null.
    static FakePiDriver* current();

    // ---- The log ----
    const std::vector<FakePiCall>& calls() const { return calls_; }
    // The operations called, in order; with a filter only those in it.
    std::vector<int> ops() const;
    std::vector<int> ops(const std::vector<int>& only) const;
    std::vector<FakePiCall> calls_of(int op) const;
    void clear_log() { calls_.clear(); }

    // ---- Scripting ----
    void answer(int op, int result) { answers_[op] = result; }
    void handle(int op, FakePiHandler handler) { handlers_[op] = std::move(handler); }
    void forget(int op);
    // The handler installed for an operation (empty when none), so that a
    // model can wrap another model's handler.
    FakePiHandler handler(int op) const;
    // Pass-through mode: every call is still recorded, and an operation
    // without a handler or a scripted answer goes to this entry (a real
    // driver's) in place of the fake's test data. Null ends the mode.
    void pass_through(PiDriverCallback behind) { behind_ = behind; }
    // Decodes the records of an operation the fake does not know.
    void decoder(int op, FakePiDecoder decode) { decoders_[op] = std::move(decode); }

    // ---- Test data ----
    // Alias entries by kind (ops 4-7), given in the order the driver reads them.
    // A kind without entries refuses op 4.
    std::map<int, std::vector<std::pair<std::string, std::string>>> aliases;
    // The basic colour texts handed out by op 8.
    std::array<std::string, PI_COLOUR_TEXT_COUNT> colour_texts;
    // Op 10's options; the editor help path given as text.
    int32_t option_flags = 0;
    int32_t move_threshold = 0;
    std::string editor_help_path;
    // Ops 13, 14 and 15: the entries handed out (the driver keeps the arrays).
    std::array<std::vector<PiKeySequenceEntry>, 3> key_tables;

    // A key-sequence entry from the bytes of its sequence (at most 8).
    static PiKeySequenceEntry key_entry(std::initializer_list<uint8_t> sequence, int key, const char* label = nullptr);
    // A text that stays valid for the run.
    static char* keep_text(const std::string& text);

private:
    int call(int op, int arg, void* data);
    int serve(int op, int arg, void* data);
    void decode(FakePiCall& c) const;

    std::vector<FakePiCall> calls_;
    std::map<int, int> answers_;
    std::map<int, FakePiHandler> handlers_;
    std::map<int, FakePiDecoder> decoders_;
    PiDriverCallback previous_ = nullptr;
    PiDriverCallback behind_ = nullptr;
    // Alias readers: the handle op 4 gave out points at one of these.
    struct AliasReader {
        int kind;
        size_t next;
    };
    std::vector<std::unique_ptr<AliasReader>> readers_;
};

}  // namespace ost_test
