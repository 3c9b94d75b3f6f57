#pragma once
// The key-to-barcode map as its window edits it: 34 keys, each with the
// barcode bound at present (the working copy until the map is saved) and the
// bound goods' name. Removals are written at once; bindings at SaveData.
#include <QString>
#include <array>

namespace config {

struct KeyBinding {
    QString tag;      // the barcode bound now; empty: none
    QString tooltip;  // the goods' name; empty: none
    bool bound() const { return !tag.isEmpty(); }
};

// The longest barcode the key map's column holds.
constexpr int kBarcodeLength = 13;

class KeyMap {
public:
    std::array<KeyBinding, 34> keys;

    // Reads the stored map. A stored barcode the back office does not know
    // leaves its key unbound. Errors are trapped and reported; a row whose
    // key is none of the 34 stops the load there.
    void Load();

    // The binding of one key, as a click on its button: asks for the
    // barcode, refuses weight codes, cards, unknown goods and codes too long
    // for the map, and confirms a binding. True when the key became bound.
    bool Bind(int index);
    static QString BindingPrompt(int index, const QString& tag);

    // The right-click removal: asks, then writes the key's row empty at
    // once. True when removed.
    bool Remove(int index);

    // Writes every key's binding into the table, all of them or none; a new
    // key gets its row with its caption. True when written.
    bool SaveData();
};

}  // namespace config
