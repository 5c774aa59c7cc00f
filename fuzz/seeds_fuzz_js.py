#!/usr/bin/env python3
"""Seed corpus for fuzz_js: the JavaScript of the project's own document-script tests and of the
corpus files, run as field scripts, and a few inputs written here with document-level scripts
and texts for util.printf, util.printd and util.printx. Parts are split by lines holding only
"%%": the event line ("Keystroke 1 12.5": name, number of the target field, value), the field
script, a document-level script, and the util texts one a line.

Usage: python3 seeds_fuzz_js.py CORPUS_DIR OUT_DIR
"""
import os
import re
import sys

from seeds_scripts import as_bytes, corpus_scripts, test_scripts

TEST_FILES = ["run_test.cpp", "environment_test.cpp", "field_object_test.cpp",
              "util_format_test.cpp", "limits_test.cpp", "refuse_test.cpp", "node_oracle_test.cpp"]
MAX_TEST_SEEDS = 250
EVENTS = ["Keystroke", "Validate", "Calculate", "Format", "Mouse Up"]

# Fields of the target's form: name, amount, agree, colour, sizes, address.city.
HAND_WRITTEN = [
    ("Keystroke 1 12.5", 'AFNumber_Keystroke(2, 0, 0, 0, "", true); event.value = event.value + event.change;',
     "", "%,0.2f\n-1234.567\n\n"),
    ("Format 0 Ann", 'var f = this.getField("name"); f.value = f.value.toUpperCase() + "\\uD800";\n'
     'event.value = String.fromCharCode(0xDC00, 0xD83D) + "x";', "var helper = 1;",
     "%s and %d and %x\n\u00e9\u20ac\U0001F600\n255\n"),
    ("Calculate 2 Yes", 'var a = getField("agree"); a.checkThisBox(0, a.value != "Yes");\n'
     'getField("colour").value = getField("colour").getItemAt(1, true); event.rc = false;',
     'function total() { return getField("amount").value * 2; }', "mmmm d, yyyy HH:MM:ss tt\n1700000000000\n2\n2024-01-31"),
    ("Validate 3 green", 'getField("sizes").value = ["M", "L"]; getField("address.city").value = util.printx("?*-9999", event.value);\n'
     'getField("nowhere").value = 1; this.resetForm(["name"]); app.alert(util.printd(2, new Date()));',
     "throw new Error('doc-level')", "yyyy/mm/dd\nnot a date\n0\n"),
    ("Mouse Up 5 x", 'for (var i = 0; ; i++) { getField("name").value = i; }', "", ""),
    ("Keystroke 0 ", 'var s = "x"; while (true) s = s + s;', "", "%+08.3e\n1e308\nNaN\n"),
    ("Format 1 5", 'event.value = util.printf("%.*f", 2, 3); console.println(util.printx("\\\\>*", "abc\\uDFFF"));',
     'var k = util.printf;', "%,1.2f%%%s\n\uFFFF\n-0\n%%"),
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)

    def looks_like_code(text):
        return (len(text) >= 4 and re.search(r"[A-Za-z]", text) is not None
                and re.search(r"[()=;]", text) is not None and not text.endswith(".h")
                and not text.startswith("/") and "{}" not in text)

    inputs = [("\n%%\n".join(parts)).encode("utf-8", "surrogatepass") for parts in HAND_WRITTEN]
    scripts = corpus_scripts(corpus)
    scripts += [as_bytes(s) for s in test_scripts(TEST_FILES, looks_like_code, MAX_TEST_SEEDS)]
    for i, script in enumerate(scripts):
        head = "%s %d value" % (EVENTS[i % len(EVENTS)], i % 7)
        inputs.append(head.encode("ascii") + b"\n%%\n" + script)
    for i, data in enumerate(inputs):
        with open(os.path.join(out, "seed%03d.js" % i), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
