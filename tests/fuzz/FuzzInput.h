#pragma once
// Reads a fuzzer's bytes as a stream of small choices; past the end every choice is 0.
#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool Empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // A choice from 0 to count - 1.
    size_t Pick(size_t count) { return count == 0 ? 0 : Byte() % count; }
    bool Flip() { return (Byte() & 1) != 0; }
    std::string Bytes(size_t most) {
        const size_t length = Pick(most + 1);
        std::string text;
        for (size_t i = 0; i < length && !Empty(); ++i) text += static_cast<char>(Byte());
        return text;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};
