// Screen reads on real 24-, 16- and 8-bit (indexed) servers: painted colours
// come back exactly, point by point and by snapshot; off-screen reads are
// invalid, also where an area reaches past the edge.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::XClient;
using testing::XServer;
using testing::XServerOptions;

struct Swatch {
  unsigned long pixel;  // as the visual stores it
  COLORREF expected;
};

struct DepthCase {
  int depth;
  std::vector<Swatch> swatches;
};

// 24 bits: 0xRRGGBB. 16 bits: RGB 5-6-5, widened by repeating the high bits.
const DepthCase kDepths[] = {
    {24,
     {{0xFF0000, makeRgb(255, 0, 0)},
      {0x00FF00, makeRgb(0, 255, 0)},
      {0x0000FF, makeRgb(0, 0, 255)},
      {0x123456, makeRgb(0x12, 0x34, 0x56)},
      {0xFEDCBA, makeRgb(0xFE, 0xDC, 0xBA)}}},
    {16,
     {{0xF800, makeRgb(255, 0, 0)},
      {0x07E0, makeRgb(0, 255, 0)},
      {0x001F, makeRgb(0, 0, 255)},
      {(16u << 11) | (32u << 5) | 1u, makeRgb(0x84, 0x82, 0x08)},
      {(1u << 11) | (1u << 5) | 30u, makeRgb(0x08, 0x04, 0xF7)}}},
};

class X11ScreenTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(X11ScreenTest, PaintedColoursReadBackExactly) {
  const DepthCase& c = GetParam();
  XServer server(XServerOptions{640, 480, c.depth, false});
  ASSERT_TRUE(server.ok());
  auto desktop = openX11Desktop(server.displayName().c_str());
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->screenWidth(), 640);
  EXPECT_EQ(desktop->screenHeight(), 480);
  XClient client(server.displayName(), {.x = 100, .y = 50, .width = 200, .height = 40});
  ASSERT_TRUE(client.waitMapped());
  const int stripe = 40;
  for (std::size_t i = 0; i < c.swatches.size(); ++i)
    client.fill(static_cast<int>(i) * stripe, 0, stripe, 40, c.swatches[i].pixel);

  ScreenSnapshot snap = desktop->snapshot(90, 40, 220, 60);
  for (std::size_t i = 0; i < c.swatches.size(); ++i) {
    SCOPED_TRACE(i);
    for (int x : {0, stripe / 2, stripe - 1}) {
      int sx = 100 + static_cast<int>(i) * stripe + x;
      EXPECT_EQ(desktop->getPixel(sx, 50), c.swatches[i].expected);
      EXPECT_EQ(desktop->getPixel(sx, 89), c.swatches[i].expected);
      EXPECT_EQ(snap.at(sx, 50), c.swatches[i].expected);
      EXPECT_EQ(snap.at(sx, 89), c.swatches[i].expected);
    }
  }
  // The root around the window is black.
  EXPECT_EQ(snap.at(95, 45), makeRgb(0, 0, 0));
  EXPECT_EQ(desktop->getPixel(99, 50), makeRgb(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Depths, X11ScreenTest, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return "Depth" + std::to_string(info.param.depth); });

TEST(X11ScreenEdges, PointsOffTheScreenAreInvalid) {
  XServer server(XServerOptions{320, 240, 24, false});
  ASSERT_TRUE(server.ok());
  auto desktop = openX11Desktop(server.displayName().c_str());
  ASSERT_TRUE(desktop);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {320, 0}, {0, 240}, {100000, 5}}) {
    EXPECT_EQ(desktop->getPixel(x, y), kInvalidColor) << x << "," << y;
  }
  EXPECT_NE(desktop->getPixel(319, 239), kInvalidColor);

  ScreenSnapshot snap = desktop->snapshot(310, 230, 20, 20);
  EXPECT_EQ(snap.width(), 20);
  EXPECT_NE(snap.at(319, 239), kInvalidColor);
  EXPECT_EQ(snap.at(320, 239), kInvalidColor);
  EXPECT_EQ(snap.at(319, 240), kInvalidColor);
  ScreenSnapshot outside = desktop->snapshot(-50, -50, 10, 10);
  EXPECT_EQ(outside.at(-45, -45), kInvalidColor);
  ScreenSnapshot empty = desktop->snapshot(0, 0, 0, 0);
  EXPECT_EQ(empty.width(), 0);
  // A second, larger snapshot after a small one (the shared memory grows).
  ScreenSnapshot whole = desktop->snapshot(0, 0, 320, 240);
  EXPECT_NE(whole.at(0, 0), kInvalidColor);
}

TEST(X11ScreenEdges, IndexedVisualReadsThroughTheColormap) {
  XServer server(XServerOptions{320, 240, 8, false});
  ASSERT_TRUE(server.ok());
  auto desktop = openX11Desktop(server.displayName().c_str());
  ASSERT_TRUE(desktop);
  Display* display = XOpenDisplay(server.displayName().c_str());
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(DefaultVisual(display, DefaultScreen(display))->c_class, PseudoColor);
  XColor colour{};
  colour.red = 0x1234, colour.green = 0x5678, colour.blue = 0x9ABC;
  ASSERT_TRUE(XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour));
  XClient client(server.displayName(), {.x = 10, .y = 10, .width = 50, .height = 50});
  ASSERT_TRUE(client.waitMapped());
  client.fill(0, 0, 50, 50, colour.pixel);
  const COLORREF expected = makeRgb(0x12, 0x56, 0x9A);
  EXPECT_EQ(desktop->getPixel(30, 30), expected);
  EXPECT_EQ(desktop->snapshot(0, 0, 100, 100).at(59, 59), expected);
  XCloseDisplay(display);
}

// Snapshots of 39 x 39 areas (the recording star's) around points at and
// past every edge of a small screen, on each depth: a point on the screen
// reads as painted, every other point as the invalid colour.
class X11SnapshotEdgeTest : public ::testing::TestWithParam<int> {};

TEST_P(X11SnapshotEdgeTest, OnlyTheOnScreenPartOfAnAreaIsRead) {
  constexpr int kW = 200, kH = 150, kSide = 39;
  XServer server(XServerOptions{kW, kH, GetParam(), false});
  ASSERT_TRUE(server.ok());
  auto desktop = openX11Desktop(server.displayName().c_str());
  ASSERT_TRUE(desktop);
  Display* display = XOpenDisplay(server.displayName().c_str());
  ASSERT_NE(display, nullptr);
  // One colour per quadrant, as the visual can show it.
  XColor colours[4] = {};
  const unsigned short wanted[4][3] = {
      {0xFFFF, 0, 0}, {0, 0x8000, 0xFFFF}, {0x1234, 0x5678, 0x9ABC}, {0xFFFF, 0xFFFF, 0x4000}};
  COLORREF expected[4];
  for (int i = 0; i < 4; ++i) {
    colours[i].red = wanted[i][0], colours[i].green = wanted[i][1], colours[i].blue = wanted[i][2];
    ASSERT_TRUE(XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colours[i]));
    expected[i] = makeRgb(colours[i].red >> 8, colours[i].green >> 8, colours[i].blue >> 8);
  }
  XClient client(server.displayName(), {.x = 0, .y = 0, .width = kW, .height = kH});
  ASSERT_TRUE(client.waitMapped());
  for (int i = 0; i < 4; ++i) client.fill(i % 2 * kW / 2, i / 2 * kH / 2, kW / 2, kH / 2, colours[i].pixel);
  auto painted = [&](int x, int y) { return expected[(x >= kW / 2) + 2 * (y >= kH / 2)]; };

  const std::pair<int, int> centres[] = {{0, 0},        {kW - 1, kH - 1}, {kW / 2, kH / 2},   {kW + 5, 10},
                                         {-19, -19},    {-20, -20},       {kW + 19, kH + 19}, {10, kH + 18},
                                         {kW - 19, -19}};
  for (auto [cx, cy] : centres) {
    SCOPED_TRACE(std::to_string(cx) + "," + std::to_string(cy));
    const ScreenSnapshot snap = desktop->snapshot(cx - kSide / 2, cy - kSide / 2, kSide, kSide);
    ASSERT_EQ(snap.width(), kSide);
    ASSERT_EQ(snap.height(), kSide);
    int wrong = 0;
    for (int y = cy - kSide / 2; y <= cy + kSide / 2; ++y)
      for (int x = cx - kSide / 2; x <= cx + kSide / 2; ++x) {
        const bool on = x >= 0 && y >= 0 && x < kW && y < kH;
        if (snap.at(x, y) != (on ? painted(x, y) : kInvalidColor) && wrong++ < 3)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << snap.at(x, y);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(snap.at(cx, cy), desktop->getPixel(cx, cy));
  }
  const ScreenSnapshot whole = desktop->snapshot(-10, -10, kW + 20, kH + 20);
  EXPECT_EQ(whole.at(kW - 1, kH - 1), expected[3]);
  EXPECT_EQ(whole.at(kW, kH - 1), kInvalidColor);
  XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Depths, X11SnapshotEdgeTest, ::testing::Values(24, 16, 8),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
}  // namespace mv
