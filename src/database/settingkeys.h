// Every key of the settings table, with the value its reader takes when the file holds none
// (or holds no 32-bit integer under it). The key strings are stored in users' files: never
// change one.
#pragma once

#include "models.h"

#include <QLatin1StringView>
#include <cstdint>

// An integer setting and its default.
struct TIntSetting
{
    QLatin1StringView Key;
    int32_t Default;
};

namespace settingkeys {

// The file's schema version, written by each migration step; a new file has none.
inline constexpr TIntSetting SchemaVersion{QLatin1StringView("schema_version"), 0};

// The notebook and note selected last, selected again at the next start; 0 is none. Selecting
// a notebook sets the note to none.
inline constexpr TIntSetting LastNotebookId{QLatin1StringView("last_notebook_id"), 0};
inline constexpr TIntSetting LastNoteId{QLatin1StringView("last_note_id"), 0};

// The note list's sort field and direction, as TNoteSort and TNoteSortDir ordinals.
inline constexpr TIntSetting NoteSort{QLatin1StringView("note_sort"), nsByModified};
inline constexpr TIntSetting NoteSortDir{QLatin1StringView("note_sort_dir"), nsdDesc};

// The main window's layout in pixels: the widths of panes 1, 2 and 4, the height of the
// notebook list in pane 1, and the heights of the embedded tags and annotations panes in
// pane 4. Their defaults follow the size of the window's client area.
inline constexpr QLatin1StringView Pane1Width("pane1_width");
inline constexpr QLatin1StringView Pane2Width("pane2_width");
inline constexpr QLatin1StringView Pane4Width("pane4_width");
inline constexpr QLatin1StringView Pane1NotebookListHeight("pane1_nb_height");
inline constexpr QLatin1StringView Pane4EmbeddedTagsHeight("pane4_etag_height");
inline constexpr QLatin1StringView Pane4AnnotationsHeight("pane4_annot_height");

// The default of each pane width.
constexpr int DefaultPaneWidth(int AClientWidth)
{
    return AClientWidth / 8 < 100 ? 180 : AClientWidth / 8;
}

// The default of the notebook list's height.
constexpr int DefaultNotebookListHeight(int AClientHeight)
{
    return AClientHeight / 3 < 80 ? 200 : AClientHeight / 3;
}

// The default of each height in pane 4.
constexpr int DefaultPane4Height(int AClientHeight)
{
    return AClientHeight / 4 < 60 ? 150 : AClientHeight / 4;
}

} // namespace settingkeys
