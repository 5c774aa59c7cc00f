#pragma once
// Mending the page tree of a copy about to be written whole, so that the file written reopens
// with the pages that were read and other readers accept its tree.
#include "folvex/cos/document.h"
#include "writer_tasks.h"

namespace folvex_cos::writer {

// Gives a catalog without a usable page tree /Type /Catalog and an empty /Pages node; drops kids
// that do not resolve to dictionaries, makes a page dictionary written directly in /Kids an
// object of its own, and copies a page listed a second time, so that no two places share it.
// Each inner node's /Count is set to the pages below it. The copy is changed only where the tree
// needs it. Long lists of kids are read on the tasks' helpers.
void mend_page_tree(document::Document &work, WriteTasks &tasks);

} // namespace folvex_cos::writer
