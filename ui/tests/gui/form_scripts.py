"""What the window tests of document scripts share: the saved fields as qpdf reads them, a line
run in the JavaScript Console, a click on a field of a letter-size first page, and an action
made and started in the Action Wizard."""
import json
import subprocess

from folvex_control import (answer_next_dialog, choose, frames_drawn, retype,
                            wait_for_one, wait_for_widget, wait_until)


def acroform(path):
    """Every field's value by full name, as qpdf reads them."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                                  capture_output=True, check=True, text=True).stdout)
    return {f["fullname"]: f.get("value") for f in j["acroform"]["fields"]}


def run_console_line(c, line):
    """Types the line into the open console in place of its input, runs it and waits for its
    echo."""
    wait_until(lambda: any(w["enabled"] and w["focusable"] for w in c.find("Console input")),
               waiting_for="the console input")
    c.call("ui.focus", {"label": "Console input"})
    c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
    c.call("ui.type", {"text": line})
    wait_until(lambda: any(w["enabled"] and w["clickable"] for w in c.find("Run")),
               waiting_for="a clickable Run")
    c.call("ui.click", {"label": "Run"})
    wait_for_widget(c, f"> {line.strip()}")


def click_on_page(c, rect):
    """Clicks the middle of a rectangle (x0, y0, x1, y1 in points) of the first page, a letter
    page shown on the screen."""
    x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
    scale = (x1 - x0) / 612
    x, y = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
    c.call("ui.click", {"x": x0 + x * scale, "y": y0 + (792 - y) * scale})
    frames_drawn(c, 3)


def new_action(c, name, steps):
    """Makes an action in the open Action Wizard from (step, its text) pairs, not yet saved."""
    wait_for_one(c, "New Action…", "Button", clickable=True)
    c.click_widget("New Action…", "Button")
    wait_for_one(c, "Action name:", "TextInput")
    retype(c, "Action name:", name)
    for n, (step, text) in enumerate(steps, 1):
        choose(c, "Step to add", step)
        wait_for_one(c, "Add Step", "Button", clickable=True)
        c.click_widget("Add Step", "Button")
        retype(c, f"{n}. {step}", text)


def start_action(c, script, name, source, out):
    """Saves the action being made and starts it on the source file into the output folder."""
    wait_for_one(c, "Save", "Button", clickable=True)
    c.click_widget("Save", "Button")
    wait_for_one(c, name, "Button")
    frames_drawn(c, 3)
    answer_next_dialog(script, [source])
    answer_next_dialog(script, [out])
    wait_for_one(c, "Start", "Button", clickable=True)
    c.click_widget("Start", "Button")
