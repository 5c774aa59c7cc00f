#!/usr/bin/env python3
"""Seed corpus for fuzz_formcalc: the FormCalc scripts of the project's own FormCalc tests, and a
few written here against the target's form, each after an event line ("click 4 typed": the
activity, the number of the node whose script runs, the event's text).

Usage: python3 seeds_fuzz_formcalc.py CORPUS_DIR OUT_DIR   (the corpus holds no FormCalc)
"""
import os
import sys

from seeds_scripts import as_bytes, test_scripts

TEST_FILES = ["formcalc_run_test.cpp", "formcalc_builtin_test.cpp", "formcalc_parse_test.cpp",
              "formcalc_convert_test.cpp", "xfa_host_test.cpp"]
MAX_TEST_SEEDS = 300
ACTIVITIES = ["click", "change", "exit", "enter", "calculate", "initialize", "validate"]

# Written against the target's form: form1 { Row[0..2]{Amount, Item}, Totals{Total, Tax}, Note,
# Paid{Yes, No}, Title, Footer{Page}, Address{Street, City} }.
HAND_WRITTEN = [
    "Sum(Row[*].Amount)",
    "Totals.Total = Sum(form1.Row[*].Amount) * (1 + Totals.Tax)",
    "var n = Row.instanceManager.count\nRow.instanceManager.addInstance(1)\n"
    "Row[3].Amount = n\n_Row.setInstances(1)\n$form.form1.Note = Concat(\"rows \", n)",
    "for i = 0 upto 9 step 2 do\n  Row.instanceManager.insertInstance(i)\nendfor\nRow.instanceManager.removeInstance(0)",
    "func f(a, b) do if (a <= 0) then b else f(a - 1, b + a) endif enddo\nf(20, 0)",
    "Address.presence = \"visible\"\nAddress.City.access = \"readOnly\"\nPaid = \"0\"\n"
    "xfa.host.messageBox(Address.Street)\n$host.setFocus(\"Note\")",
    "foreach v in (Row[*].Amount, 4, \"x\") do $event.newText = Concat($event.newText, v) endfor\n"
    "$event.newText",
    "while (1) do Note = Concat(Note, \"a\") endwhile",
    "Format(\"date{YYYY-MM-DD}\", \"20240131\") & WordNum(123.45, 2) & Num2Date(45000, \"EEE D MMM\")",
    "$record.form1.Row[1].Amount + Ref(Note) + Parse(\"num{z,zz9.99}\", \"1,234.50\")",
    "xfa.resolveNode(\"form1.Row[2].Item\").rawValue = Upper(Substr(Note, 1, 3))\n"
    "xfa.resolveNodes(\"form1.Row[*]\").length",
    "Footer.Page = $layout.page(Footer) & \"/\" & $layout.pageCount()\nTitle.presence = \"hidden\"",
    "if (HasValue(Totals.Total)) then Eval(\"Totals.Total * 2\") elseif (Within(3, 1, 5)) then Decode(\"&lt;\") else null endif",
    "xfa.host.resetData(\"form1.Row\")\nxfa.host.print(1, \"0\", \"0\", 0, 1, 0, 0, 0)\n"
    "xfa.host.gotoURL(\"http://example.com\")\nxfa.host.beep()\nxfa.form.recalculate(1)",
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)

    def looks_like_code(text):
        return (text.strip() != "" and not text.endswith(".h") and not text.startswith("error: ")
                and not text.startswith("/") and "{}" not in text)

    scripts = [s.encode("utf-8") for s in HAND_WRITTEN]
    scripts += [as_bytes(s) for s in test_scripts(TEST_FILES, looks_like_code, MAX_TEST_SEEDS)]
    for i, script in enumerate(scripts):
        head = "%s %d typed\n" % (ACTIVITIES[i % len(ACTIVITIES)], i % 23)
        with open(os.path.join(out, "seed%03d.fc" % i), "wb") as f:
            f.write(head.encode("ascii") + script)


if __name__ == "__main__":
    main()
