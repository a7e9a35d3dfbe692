// Length-carrying texts of fixed capacity, as the system uses them everywhere: no heap, at most
// 255 characters, characters are code page 437 bytes. Positions in the system's algorithms count
// from 1; the accessors here count from 0 like C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <int Capacity>
struct ShortString {
  static_assert(Capacity > 0 && Capacity <= 255);

  uint8_t Len = 0;
  uint8_t Ch[Capacity] = {};

  constexpr ShortString() = default;
  // Implicit from a C string or view so that literals read naturally: WriteColored(.., "QUiT").
  // Longer input is cut to the capacity.
  constexpr ShortString(const char* text) { Assign(std::string_view(text)); }
  constexpr ShortString(std::string_view text) { Assign(text); }
  template <int Other>
  constexpr ShortString(const ShortString<Other>& other) {
    Len = static_cast<uint8_t>(other.Len < Capacity ? other.Len : Capacity);
    for (int i = 0; i < Len; ++i) Ch[i] = other.Ch[i];
  }

  constexpr void Assign(std::string_view text) {
    size_t n = text.size() < static_cast<size_t>(Capacity) ? text.size() : Capacity;
    Len = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) Ch[i] = static_cast<uint8_t>(text[i]);
  }

  static constexpr int capacity() { return Capacity; }
  constexpr int size() const { return Len; }
  constexpr bool empty() const { return Len == 0; }
  constexpr uint8_t operator[](int i) const { return Ch[i]; }
  constexpr uint8_t& operator[](int i) { return Ch[i]; }

  // Appends one character; ignored when full.
  constexpr void Append(uint8_t c) {
    if (Len < Capacity) Ch[Len++] = c;
  }
  template <int Other>
  constexpr void Append(const ShortString<Other>& other) {
    for (int i = 0; i < other.Len; ++i) Append(other.Ch[i]);
  }
  constexpr void Append(std::string_view text) {
    for (char c : text) Append(static_cast<uint8_t>(c));
  }
  // Keeps at most the first n characters.
  constexpr void Truncate(int n) {
    if (n < 0) n = 0;
    if (n < Len) Len = static_cast<uint8_t>(n);
  }

  std::string_view view() const { return {reinterpret_cast<const char*>(Ch), Len}; }

  template <int Other>
  constexpr bool operator==(const ShortString<Other>& other) const {
    if (Len != other.Len) return false;
    for (int i = 0; i < Len; ++i)
      if (Ch[i] != other.Ch[i]) return false;
    return true;
  }
  constexpr bool operator==(std::string_view text) const {
    if (Len != text.size()) return false;
    for (int i = 0; i < Len; ++i)
      if (Ch[i] != static_cast<uint8_t>(text[i])) return false;
    return true;
  }
};

// The system's general text type: at most 255 characters.
using String = ShortString<255>;
// An answer of the application record: at most 80 characters.
using String80 = ShortString<80>;
