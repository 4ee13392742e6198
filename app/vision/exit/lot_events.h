// The event-log types under which the exit measurement sequence records a
// lot's way: pictured, categorised (or rejected), booked onto a conveyor,
// taken off it; the line decision of a camera's own analysis goes in as an
// I/O setting.
#pragma once

constexpr int EV_SET_IO = 6;
constexpr int EV_LOT_ENTERS = 23;
constexpr int EV_LOT_CATEGORISED = 24;
constexpr int EV_LOT_TO_CONVEYOR = 25;
constexpr int EV_LOT_PICKED_ROBOT = 26;
