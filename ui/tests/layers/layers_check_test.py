"""scripts/check-ui-layers on small trees: a tree whose layers hold passes, and each way of
reaching up (a public header, a private header, a source, an app/ folder) fails and is named;
the real tree passes."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
CHECK = os.path.join(ROOT, "scripts", "check-ui-layers")


def tree(case, files):
    """A ui/ folder holding the files {path: text} (folders made as needed), removed after the
    test `case`."""
    top = tempfile.mkdtemp(prefix="layers-")
    case.addCleanup(shutil.rmtree, top, ignore_errors=True)
    for path, text in {"src/.keep": "", **files}.items():
        full = os.path.join(top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    return top


def run(ui):
    done = subprocess.run([sys.executable, CHECK, ui], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stderr


SOUND = {
    "include/folvex/ui/app.h": '#include "folvex/ui/canvas/doc_view.h"\n',
    "include/folvex/ui/canvas/doc_view.h": '#include "folvex/ui/look/theme.h"\n'
                                           '#include "folvex/engine/document.h"\n',
    "include/folvex/ui/look/theme.h": '#include "folvex/ui/i18n/i18n.h"\n',
    "include/folvex/ui/i18n/i18n.h": '#include "folvex/ui/base/error.h"\n',
    "include/folvex/ui/base/error.h": "",
    "include/folvex/ui/canvas/app/document_area.h": '#include "folvex/ui/app.h"\n',
    "src/canvas/paint.h": '#include "folvex/ui/look/theme.h"\n',
    "src/canvas/find_bar.cpp": '#include "paint.h"\n#include "generated_catalogs.h"\n',
    "src/canvas/app/document_area.cpp": '#include "folvex/ui/app.h"\n#include "canvas/paint.h"\n',
    "src/chrome/tab.cpp": '#include "folvex/ui/app.h"\n',
}


class LayerCheck(unittest.TestCase):
    def test_layers_that_hold_pass(self):
        self.assertEqual(run(tree(self, SOUND)), (0, ""))

    def test_each_way_of_reaching_up_fails_and_is_named(self):
        cases = [
            # (file, text, the library it is in, the library it reaches)
            ("include/folvex/ui/look/widgets.h", '#include "folvex/ui/app.h"\n',
             "folvex_ui_look", "folvex_ui"),
            ("include/folvex/ui/i18n/plural.h", '#include "folvex/ui/look/theme.h"\n',
             "folvex_ui_i18n", "folvex_ui_look"),
            ("src/canvas/paint.h", '#include "folvex/ui/canvas/app/document_area.h"\n',
             "folvex_ui_canvas", "folvex_ui"),
            ("src/look/icons.cpp", '#include "canvas/paint.h"\n',
             "folvex_ui_look", "folvex_ui_canvas"),
            ("src/docking/show.cpp", '#include "../chrome/parts.h"\n',
             "folvex_ui_docking", "folvex_ui"),
        ]
        for path, text, own, theirs in cases:
            with self.subTest(path=path):
                files = {**SOUND, "src/chrome/parts.h": "", path: text}
                status, err = run(tree(self, files))
                self.assertEqual(status, 1, err)
                self.assertIn(f"{path} ({own}) includes", err)
                self.assertIn(f"of {theirs}", err)
                self.assertEqual(err.count(" includes "), 1, err)

    def test_a_folder_without_sources_is_misuse(self):
        empty = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, empty, ignore_errors=True)
        self.assertEqual(run(empty)[0], 2)

    def test_the_interface_keeps_its_layers(self):
        self.assertEqual(run(os.path.join(ROOT, "ui")), (0, ""))


if __name__ == "__main__":
    unittest.main()
