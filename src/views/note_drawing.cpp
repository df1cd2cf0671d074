/*
 * Paints the note area, the key strip, the header and the scroll bars from the state in noteView.
 * drawNoteView is the full pass: it settles the left edge and the cursor column, then draws the
 * grid before the notes and the cursor after both, since each covers or recolours what is there.
 * The characters in the window serve as state too, showing where notes overlap and which colours
 * the cursor must restore. The cursor, the header and a moving bar can also be drawn without a
 * full pass.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "screen/colour_roles.h"
#include "screen/keyboard.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "views/measure_view.h"
#include "views/note_view.h"

namespace tram::views {

namespace {

constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

screen::RoleColours viewColours() {
    return screen::roleColours(screen::ColourUse::ViewsWindows);
}

std::uint8_t cellAt(int row, int column) {
    return noteView.area->rows[row][column].character;
}

void putCell(int row, int column, std::uint8_t character, int foreground) {
    screen::Window* w = noteView.area;
    screen::setWindowColours(w, foreground, viewColours().background);
    screen::setCursor(w, row, column);
    screen::putRawChar(w, character);
}

bool isNoteCharacter(std::uint8_t c) {
    return c == kNoteCell || c == kOverlapCell || c == kLeftArrow || c == kRightArrow;
}

// Looks at the pitch within its octave, counted from C: key 61 leaves 1 and is black, key 60
// leaves 0 and is white.
bool isBlackKey(int key) {
    const int k = key % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

void drawStrip() {
    screen::Window* w = noteView.strip;
    for (int row = 0; row < kNoteRows; ++row) {
        const int key = noteView.topPitch - row;
        screen::setWindowColours(w, kBlack, kLightGrey);
        screen::setCursor(w, row, 0);
        screen::writeRaw(w, std::string(kKeyStripColumns, ' '));
        // Only the name and the space after it turn dark, because the row has already been blanked
        // in grey to the strip's full width.
        if (isBlackKey(key)) screen::setWindowColours(w, kLightGrey, kBlack);
        screen::setCursor(w, row, 0);
        screen::writeRaw(w, time::pitchName(static_cast<std::uint8_t>(key)) + " ");
    }
}

bool isOctaveRow(int row) {
    // True on rows whose pitch is the key signature's tonic. With topPitch 72 and tonic 0, rows 0
    // and 12 qualify, for keys 72 and 60.
    return (noteView.topPitch - row) % 12 == time::keySignature.tonic;
}

// A vertical line at a column, crossing the octave rows.
void drawLine(int column, std::uint8_t line, std::uint8_t cross) {
    const int normal = viewColours().normal;
    for (int row = 0; row < kNoteRows; ++row)
        putCell(row, column, isOctaveRow(row) ? cross : line, normal);
}

void drawGrid() {
    const NoteScale scale = noteScale();
    const int normal = viewColours().normal;
    for (int row = 0; row < kNoteRows; ++row)
        if (isOctaveRow(row))
            for (int c = 0; c < kNoteAreaColumns; ++c) putCell(row, c, kOctaveLine, normal);
    const Tick right = rightEdge(scale);
    // Beat lines go over the octave lines and measure lines over the beat lines, so a measure
    // start ends up with its own character. A beat exactly at leftTime gets no line, as the loop
    // takes only later times.
    for (Tick b = time::nextBeat(scale.leftTime); b < right && b > scale.leftTime;
         b = time::nextBeat(b))
        drawLine(static_cast<int>(columnOfTime(scale, b)), kBeatLine, kBeatCross);
    screen::Window* frame = screen::windows.root;
    const int labelAt = kHeaderColumn + kNoteAreaColumn;
    if (frame != nullptr) screen::printAt(frame, kHeaderRow, labelAt, "%-*s", kNoteAreaColumns, "");
    for (Tick m = time::nextMeasure(scale.leftTime); m < right && m > scale.leftTime;
         m = time::nextMeasure(m)) {
        const int column = static_cast<int>(columnOfTime(scale, m));
        drawLine(column, kMeasureLine, kMeasureCross);
        // A label is six characters wide for numbers of up to five digits; it is left out where it
        // would reach the area's right edge or where a column holds more than 60 ticks.
        if (frame != nullptr && scale.ticksPerColumn <= 60 && column + 6 < kNoteAreaColumns)
            screen::printAt(frame, kHeaderRow, labelAt + column, "\x19%-5u",
                            static_cast<unsigned>(time::measureOfTick(m)));
    }
    // The header's own text stays readable over the labels.
    if (frame != nullptr)
        screen::printAt(frame, kHeaderRow, kHeaderColumn, "%s", noteView.headerText.c_str());
}

void drawNote(const store::Event& e) {
    const NoteCells cells = noteCells(noteScale(), e.time, e.duration);
    if (!cells.isVisible) return;
    // drawNotes has already checked that the pitch lies within the rows shown; nothing here does.
    const int row = noteView.topPitch - e.data1;
    const int lit = viewColours().highlighted;
    if (cells.hasLeftArrow) putCell(row, 0, kLeftArrow, lit);
    for (int c = cells.first; c < cells.end; ++c) {
        // A cell that already holds a note becomes an overlap. This needs a freshly cleared area,
        // since drawing the same note twice would mark all its cells as overlaps.
        const std::uint8_t old = cellAt(row, c);
        putCell(row, c, old == kNoteCell || old == kOverlapCell ? kOverlapCell : kNoteCell, lit);
    }
    if (cells.hasRightArrow) putCell(row, kNoteAreaColumns - 1, kRightArrow, lit);
}

void drawNotes() {
    const NoteScale scale = noteScale();
    const store::EventList& list = noteList();
    const store::Event* e = store::eventAddress(list);
    // A note that starts before the left edge can still reach into view, so the search begins
    // kLookBack earlier, or at 0 when the left edge is nearer to the start than that.
    const Tick from = scale.leftTime >= kLookBack ? scale.leftTime - kLookBack : 0;
    const Tick right = rightEdge(scale);
    for (std::uint32_t i = store::findFirstAtOrAfter(list, from); i < list.count; ++i) {
        if (e[i].time >= right) break;
        // The high half of the status byte picks note-on events on any channel, so 0x93 passes.
        // The event at hiddenIndex is left undrawn.
        if ((e[i].status & 0xF0) != 0x90 || static_cast<int>(i) == noteView.hiddenIndex) continue;
        if (e[i].data1 >= bottomPitch() && e[i].data1 <= noteView.topPitch) drawNote(e[i]);
    }
}

}  // namespace

void drawNoteView(Tick t, bool isFollowing) {
    if (noteView.area == nullptr || noteView.strip == nullptr) return;
    // The scale is in ticks, so a new timebase sets it afresh to an eighth of the timebase: 480
    // would give 60 ticks a column.
    if (noteView.drawnTimebase != time::kTimebase) {
        noteView.drawnTimebase = time::kTimebase;
        noteView.ticksPerColumn = time::kTimebase / 8;
        writeNoteHeader();
    }
    screen::setWindowColours(noteView.area, viewColours().normal, viewColours().background);
    screen::clearWindow(noteView.area);
    const Tick perColumn = noteView.ticksPerColumn;
    // While following, the left edge goes to t, rounded down to a whole column. Otherwise the view
    // stays put unless t is out of sight, and is then centred on it.
    if (isFollowing)
        noteView.leftTime = alignDown(t, perColumn);
    else if (!isTimeVisible(noteScale(), t))
        noteView.leftTime = centredLeftTime(t, perColumn);
    noteView.cursorColumn = static_cast<int>(columnOfTime(noteScale(), time::nowTick()));
    drawGrid();
    drawStrip();
    drawNotes();
    drawNoteCursor(true);
    setNoteBars();
}

void drawNoteCursor(bool isOn) {
    const int row = noteView.cursorRow;
    const int column = noteView.cursorColumn;
    if (noteView.area == nullptr || column < 0 || column >= kNoteAreaColumns) return;
    const screen::RoleColours colours = viewColours();
    const bool isNote = isNoteCharacter(cellAt(row, column));
    // The earlier colours are not saved, so switching off works them out from the character:
    // highlighted for a note or an arrow, normal for anything else.
    if (!isOn)
        screen::recolourArea(noteView.area, row, column, row, column,
                             isNote ? colours.highlighted : colours.normal, colours.background);
    else if (isNote)
        screen::recolourArea(noteView.area, row, column, row, column, colours.highlighted | 0x80,
                             colours.background);
    else
        screen::recolourArea(noteView.area, row, column, row, column, colours.background,
                             colours.normal);
}

void writeNoteHeader() {
    char text[kViewColumns + 1];
    std::snprintf(text, sizeof text, "X=%-3u   Track %-3d",
                  static_cast<unsigned>(noteView.ticksPerColumn), noteView.noteTrack + 1);
    noteView.headerText = text;
    writeViewHeader(text);
}

void writeMovingHeader(int key, std::uint32_t duration) {
    char text[kViewColumns + 1];
    std::snprintf(text, sizeof text, "X=%-3u   Pitch=%-3s Duration=%-5u",
                  static_cast<unsigned>(noteView.ticksPerColumn),
                  time::pitchName(static_cast<std::uint8_t>(key)).c_str(),
                  static_cast<unsigned>(duration));
    noteView.headerText = text;
    screen::Window* frame = screen::windows.root;
    if (frame != nullptr) screen::printAt(frame, kHeaderRow, kHeaderColumn, "%s", text);
}

void setNoteBars() {
    // The bar counts downward while pitch rises, so its value is the distance from kTopKey: a
    // topPitch 12 below it gives 12.
    if (noteView.vertical.window != nullptr)
        screen::setScrollValue(noteView.vertical,
                               static_cast<std::uint32_t>(kTopKey - noteView.topPitch));
    if (noteView.horizontal.window != nullptr) {
        screen::setScrollRange(noteView.horizontal,
                               static_cast<std::uint32_t>(measureIndexOf(store::songEnd())));
        screen::setScrollValue(noteView.horizontal,
                               static_cast<std::uint32_t>(measureIndexOf(noteView.leftTime)));
    }
}

void drawMovingBar(std::uint32_t duration) {
    const int column = noteView.cursorColumn;
    if (noteView.area == nullptr || column < 0 || column >= kNoteAreaColumns) return;
    const int cells = movingBarCells(noteScale(), duration, column);
    const screen::RoleColours colours = viewColours();
    // Writes the plain note character without drawNote's overlap test, so drawing the same bar
    // again in place changes nothing.
    for (int c = column; c < column + cells; ++c)
        putCell(noteView.cursorRow, c, kNoteCell, colours.highlighted);
}

}  // namespace tram::views
