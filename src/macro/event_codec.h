// The one place that packs input events into EVENTMSG records and unpacks
// them: the record hook's records, the playback hook's and message lines'.
// Desktops speak InputEvent; the hooks and the script speak EVENTMSG.
#pragma once

#include <cstdint>
#include <optional>

#include "interpreter/event_list.h"
#include "platform/desktop.h"

namespace mv {

// Input message numbers carried by EVENTMSG.message.
constexpr std::uint32_t WM_KEYDOWN = 0x100;
constexpr std::uint32_t WM_KEYUP = 0x101;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x104;
constexpr std::uint32_t WM_SYSKEYUP = 0x105;
constexpr std::uint32_t WM_MOUSEMOVE = 0x200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x201;
constexpr std::uint32_t WM_LBUTTONUP = 0x202;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x204;
constexpr std::uint32_t WM_RBUTTONUP = 0x205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x207;
constexpr std::uint32_t WM_MBUTTONUP = 0x208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x20A;

// One wheel step as a wheel delta.
constexpr int kWheelDelta = 120;

// Mouse: paramL x, paramH y; the wheel packs paramH = y | delta << 16 with
// delta a signed multiple of 120, up positive. Keys: paramL = vk | evdev
// code << 8, paramH = 1 | 0x8000 when extended; a key pressed or released
// while Alt is down and Ctrl is not is a system key (0x104 / 0x105).
EVENTMSG encodeEvent(const InputEvent& event);

// The event a record asks to be played, or nothing for a message no desktop
// plays (a double click, a character). What playing reads and no more: a
// mouse y is paramH's low 16 bits, a wheel delta that is not a multiple of
// 120 rounds towards zero but plays at least one step (0 plays one step
// down), a key's paramH gives only the extended bit.
std::optional<InputEvent> decodeEvent(const EVENTMSG& record);

}  // namespace mv
