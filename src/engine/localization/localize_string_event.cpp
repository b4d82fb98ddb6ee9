/*
 * Keeps a localized text up to date on another component and hands it to event handlers. While
 * enabled it listens for locale changes; each change, and each edit of the reference through the
 * setters, leads through RefreshString to Deliver. Deliver stores the text, writes it into the
 * named member of the target by reflection, then raises OnUpdateString.
 */
#include <string>

#include "platform/localization.h"
#include "platform/log.h"

namespace vm {

VM_REFLECT_RECORD(LocalizedString) {
    b.Field("table", &Self::table);
    b.Field("key", &Self::key);
}

VM_REFLECT(LocalizeStringEvent) {
    b.Field("stringReference", &Self::stringReference);
    b.Field("target", &Self::target);
    b.Field("targetMember", &Self::targetMember);
    b.Operation("RefreshString", &Self::RefreshString);
    b.Operation("SetTable", &Self::SetTable);
    b.Operation("SetEntry", &Self::SetEntry);
    b.Property("currentText", &Self::currentText);
}

namespace {

// Setting a string member never needs to resolve a reference.
class PlainValueContext final : public LoadContext {
  public:
    Object* ResolveReference(const std::string&, const TypeInfo*, std::string& error) override {
        error = "a text cannot hold a reference";
        return nullptr;
    }
    // There is no later load stage here, so the fixup runs at once.
    void Defer(std::function<bool(std::string&)> fixup) override {
        std::string error;
        fixup(error);
    }
};

}  // namespace

void LocalizeStringEvent::OnEnable() {
    // The handler captures this, so OnDisable has to unsubscribe it. The refresh that follows
    // picks up locale or reference changes made while disabled.
    Localization::SelectedLocaleChanged().Subscribe(this,
                                                    [this](const Locale&) { RefreshString(); });
    RefreshString();
}

void LocalizeStringEvent::OnDisable() {
    Localization::SelectedLocaleChanged().Unsubscribe(this);
}

void LocalizeStringEvent::RefreshString() {
    // An empty reference delivers nothing, so the target and currentText_ keep their last text.
    if (stringReference.IsEmpty()) {
        return;
    }
    Deliver(stringReference.GetLocalizedString());
}

void LocalizeStringEvent::SetTable(const std::string& table) {
    stringReference.table = table;
    if (isActiveAndEnabled()) {
        RefreshString();
    }
}

void LocalizeStringEvent::SetEntry(const std::string& key) {
    stringReference.key = key;
    if (isActiveAndEnabled()) {
        RefreshString();
    }
}

// Replaces table and key with a single refresh. SetTable followed by SetEntry would refresh twice,
// the first time with the new table and the old key.
void LocalizeStringEvent::SetStringReference(const LocalizedString& reference) {
    stringReference = reference;
    if (isActiveAndEnabled()) {
        RefreshString();
    }
}

void LocalizeStringEvent::Deliver(const std::string& text) {
    currentText_ = text;
    if (Component* c = target.get()) {
        const TypeInfo& t = c->type();
        PlainValueContext ctx;
        std::string error;
        bool ok = false;
        // value_ is kept between deliveries, so assigning into its string can reuse the room it
        // already has.
        if (!value_.is_string()) {
            value_ = Json(std::string());
        }
        value_.get_ref<std::string&>().assign(text);
        // A property with a setter wins over a field of the same name; a read-only property falls
        // through to the field.
        if (const PropertyInfo* p = t.FindProperty(targetMember); p && p->set) {
            ok = p->set(*c, value_, ctx, error);
        } else if (const FieldInfo* f = t.FindField(targetMember)) {
            ok = f->load(*c, value_, ctx, error);
        } else {
            error = t.name + " has no settable member " + targetMember;
        }
        // A failed write is only logged; the event below still goes out with the text.
        if (!ok) {
            Log::Error("LocalizeStringEvent on " + gameObject().name() + ": " + error);
        }
    }
    // Handed out from a buffer of its own, not from currentText_: a handler may change the
    // reference and refresh again, and later handlers then see the latest text.
    delivered_.assign(currentText_);
    OnUpdateString.Invoke(delivered_);
}

}  // namespace vm
