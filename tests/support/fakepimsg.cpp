// The message dialog and help viewer of the recording fake driver.
#include "support/fakepimsg.h"

#include "foundation/install.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "sm_install.h"
#include "sm_pihelp.h"
#include "support/fakepidriver.h"

namespace ost_test {

namespace {

// Building a std::string from a null pointer is undefined, so the caller names the text that
// stands for a missing one.
std::string text_or(const char* text, const char* none) { return text != nullptr ? text : none; }

}  // namespace

FakePiMsg::FakePiMsg(FakePiDriver& driver) : driver_(driver) {
    driver_.handle(PI_OP_MESSAGE_SHOW, [this](int type, void* data) {
        const auto* d = static_cast<const PiMessageDialog*>(data);
        dialogs_.push_back({type, d->kind, text_or(d->text, ""), text_or(d->title, "")});
        // Button 6 pushes the character '6'. The key is queued before the op returns, so it is
        // already there when the layer next reads input.
        if (button != 0) pi_inputq_push('0' + button);
        return 0;
    });
    // Also logs the options, default button and flag, which the dialogs() list does not keep.
    driver_.decoder(PI_OP_MESSAGE_SHOW, [](FakePiCall& call) {
        const auto* d = static_cast<const PiMessageDialog*>(call.data);
        call.values = {d->kind, d->options, d->default_button, d->flag};
        call.texts = {text_or(d->text, ""), text_or(d->title, "")};
    });
    driver_.handle(PI_OP_HELP_HOOK, [this](int, void* data) {
        if (!offer_help_hook) return 0;
        // The slot belongs to the caller. It is reset first, so fields not set below hold their
        // defaults and nothing from an earlier use.
        auto* slot = static_cast<InstalledFunction*>(data);
        *slot = InstalledFunction{};
        slot->name = "sm_dynatext_help_hook";
        slot->function = ufn_from(sm_dynatext_help_hook);
        return 1;
    });
    driver_.handle(PI_OP_HELP_OPEN, [this](int, void* data) {
        const auto* r = static_cast<const PiHelpOpenRecord*>(data);
        // A missing text is kept apart from an empty one here, while a dialog's missing text is
        // stored as empty.
        help_.push_back({text_or(r->directory, "<null>"), text_or(r->book, "<null>"), text_or(r->topic, "<null>")});
        return 0;
    });
    driver_.decoder(PI_OP_HELP_OPEN, [](FakePiCall& call) {
        const auto* r = static_cast<const PiHelpOpenRecord*>(call.data);
        call.texts = {text_or(r->directory, "<null>"), text_or(r->book, "<null>"), text_or(r->topic, "<null>")};
    });
}

FakePiMsg::~FakePiMsg() {
    for (const int op : {PI_OP_MESSAGE_SHOW, PI_OP_HELP_HOOK, PI_OP_HELP_OPEN}) driver_.forget(op);
}

}  // namespace ost_test
