#pragma once
// A text input. Listeners are named after their operation, as on Button.
#include <string>
#include <utility>

#include "Component.h"
#include "NamedEvent.h"

namespace Engine {

enum class InputContentType { Standard, Password, IntegerNumber, DecimalNumber, EmailAddress };

class InputField : public Component {
public:
    InputContentType contentType = InputContentType::Standard;
    bool interactable = true;
    int characterLimit = 0;  // 0: no limit
    NamedEvent<const std::string&> onValueChanged;
    NamedEvent<const std::string&> onEndEdit;
    // The player confirmed the text with Return; runs after onEndEdit.
    NamedEvent<const std::string&> onSubmit;

    const std::string& GetText() const { return text; }
    bool IsPassword() const { return contentType == InputContentType::Password; }
    void SetTextWithoutNotify(std::string value) { text = Limited(std::move(value)); }
    // Sets the text as typing would; onValueChanged runs when it changed.
    void SetTextAndNotify(std::string value) {
        value = Limited(std::move(value));
        if (value == text) return;
        text = std::move(value);
        onValueChanged.Invoke(text);
    }
    // The player finished editing (pressed return or left the field).
    void EndEdit() { onEndEdit.Invoke(text); }
    void Submit() {
        EndEdit();
        onSubmit.Invoke(text);
    }
    // Asks the front end to give this field the keyboard (it takes the request after the frame).
    void ActivateInputField() { activationRequested = true; }
    bool TakeActivationRequest() { return std::exchange(activationRequested, false); }

private:
    // Cuts at a whole UTF-8 character.
    std::string Limited(std::string value) const {
        if (characterLimit <= 0) return value;
        size_t bytes = 0;
        for (int chars = 0; bytes < value.size() && chars < characterLimit; ++chars) {
            ++bytes;
            while (bytes < value.size() && (static_cast<unsigned char>(value[bytes]) & 0xC0) == 0x80) ++bytes;
        }
        value.resize(bytes);
        return value;
    }
    std::string text;
    bool activationRequested = false;
};

}  // namespace Engine
