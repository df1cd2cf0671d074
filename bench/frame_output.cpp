// Bytes written and time taken to bring the terminal up to date, for three
// kinds of change, by the shadow-diff frame writer (Linux default and the PC's
// ANSI stream) and by the naive stream that sends every cell of the screen with
// its own colour sequence. The "bytes" counter is per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "platform/frame_writer.h"
#include "platform/state_reset.h"
#include "screen/screen_output.h"
#include "screen/window.h"

namespace {

using tram::platform::Cell;
using tram::platform::FrameFormat;
using tram::platform::FrameStyle;
using tram::platform::kScreenCells;
using tram::platform::kScreenColumns;
using tram::platform::kScreenRows;
using tram::platform::TerminalShadow;
using Picture = std::array<Cell, kScreenCells>;

constexpr FrameFormat kLinux{FrameStyle::Runs, tram::platform::AttributeDrawing::Colour};
constexpr FrameFormat kPcAnsi{FrameStyle::PcAnsi, tram::platform::AttributeDrawing::Colour};

// A screen like a view: a menu bar, a framed list with columns in three colours,
// a status row. `shift` changes every character but keeps the colour layout.
Picture viewPicture(int shift) {
    Picture p{};
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            std::uint8_t attribute = 0x1F;
            if (row == 0 || row == kScreenRows - 1)
                attribute = 0x70;
            else if (column < 4)
                attribute = 0x1E;
            else if (column > 60)
                attribute = 0x1B;
            const auto character =
                static_cast<std::uint8_t>('!' + (row * 7 + column * 3 + shift) % 90);
            p[static_cast<std::size_t>(row * kScreenColumns + column)] = {character, attribute};
        }
    }
    return p;
}

std::size_t encodeFrame(const FrameFormat& format, const Picture& picture, TerminalShadow& shadow,
                        std::string& out) {
    out.clear();
    std::string body;
    for (int row = 0; row < kScreenRows; ++row)
        tram::platform::encodeRowSpan(
            format,
            std::span<const Cell>(picture).subspan(static_cast<std::size_t>(row * kScreenColumns),
                                                   kScreenColumns),
            row, 0, shadow, body);
    out = tram::platform::wrapFrame(format, body);
    return out.size();
}

// No shadow: every refresh sends the whole screen, each cell with its colour.
std::size_t naiveFrame(const Picture& picture, std::string& out) {
    out.clear();
    for (int row = 0; row < kScreenRows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < kScreenColumns; ++column) {
            const Cell& cell = picture[static_cast<std::size_t>(row * kScreenColumns + column)];
            tram::platform::appendAttributeSequence(kPcAnsi, cell.attribute, out);
            out += static_cast<char>(cell.character);
        }
    }
    return out.size();
}

enum class Change { FullRedraw, OneCell, OneRow };

// Two pictures the benchmark alternates between.
std::array<Picture, 2> picturesFor(Change change) {
    Picture a = viewPicture(0);
    Picture b = a;
    switch (change) {
        case Change::FullRedraw:
            b = viewPicture(1);
            break;
        case Change::OneCell:
            b[12 * kScreenColumns + 40].character = '#';
            break;
        case Change::OneRow:
            for (int column = 0; column < kScreenColumns; ++column)
                b[static_cast<std::size_t>(12 * kScreenColumns + column)].character = '=';
            break;
    }
    return {a, b};
}

void writerBenchmark(benchmark::State& state, const FrameFormat& format, Change change) {
    const auto pictures = picturesFor(change);
    TerminalShadow shadow;
    tram::platform::forgetTerminal(shadow);
    std::string out;
    out.reserve(64 * 1024);
    encodeFrame(format, pictures[0], shadow, out);
    std::size_t bytes = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        bytes += encodeFrame(format, pictures[(frames + 1) % 2], shadow, out);
        ++frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

void naiveBenchmark(benchmark::State& state, Change change) {
    const auto pictures = picturesFor(change);
    std::string out;
    out.reserve(64 * 1024);
    std::size_t bytes = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        bytes += naiveFrame(pictures[(frames + 1) % 2], out);
        ++frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

std::size_t sinkBytes = 0;
void countingSink(std::string_view bytes) {
    sinkBytes += bytes.size();
}

// The whole path a view takes: draw into a window, compose, diff, one write.
void BM_WindowRefreshOneRow(benchmark::State& state) {
    tram::resetAllState();
    tram::screen::setFrameSink(countingSink);
    tram::screen::Window* root =
        tram::screen::initScreenWith({true, false, tram::screen::OutputMode::Dump});
    tram::screen::hideCursor();
    sinkBytes = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        tram::screen::printAt(root, 12, 0, "%-80d", static_cast<int>(frames % 1000));
        tram::screen::refreshWindow(root);
        ++frames;
    }
    state.counters["bytes"] = static_cast<double>(sinkBytes) / static_cast<double>(frames);
    tram::screen::setFrameSink(nullptr);
    tram::resetAllState();
}

}  // namespace

BENCHMARK_CAPTURE(writerBenchmark, full_redraw_linux, kLinux, Change::FullRedraw);
BENCHMARK_CAPTURE(writerBenchmark, full_redraw_pc_ansi, kPcAnsi, Change::FullRedraw);
BENCHMARK_CAPTURE(naiveBenchmark, full_redraw_naive, Change::FullRedraw);
BENCHMARK_CAPTURE(writerBenchmark, one_cell_linux, kLinux, Change::OneCell);
BENCHMARK_CAPTURE(writerBenchmark, one_cell_pc_ansi, kPcAnsi, Change::OneCell);
BENCHMARK_CAPTURE(naiveBenchmark, one_cell_naive, Change::OneCell);
BENCHMARK_CAPTURE(writerBenchmark, one_row_linux, kLinux, Change::OneRow);
BENCHMARK_CAPTURE(writerBenchmark, one_row_pc_ansi, kPcAnsi, Change::OneRow);
BENCHMARK_CAPTURE(naiveBenchmark, one_row_naive, Change::OneRow);
BENCHMARK(BM_WindowRefreshOneRow);

BENCHMARK_MAIN();
