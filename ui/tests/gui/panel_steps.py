"""Steps the right panel's program tests share: opening a file (answering its password
prompt), choosing a tab on the rail and reading the panel's widgets."""
from folvex_control import wait_until as until


def open_document(c, path, password=None):
    """Opens a file and waits until its tab is in front."""
    opened = c.call("ui.open", {"path": path})
    if opened["password_prompt"]:
        field = until(lambda: [w for w in c.widgets(limit=100000)
                               if w["role"] == "PasswordInput"], waiting_for="the password field")
        c.call("ui.focus", {"id": field[0]["id"]})
        until(lambda: [w for w in c.widgets(limit=100000)
                       if w["role"] == "PasswordInput" and w.get("focused")],
              waiting_for="the password field's focus")
        c.call("ui.type", {"text": password})
        c.call("ui.key", {"key": "Enter"})
    until(lambda: any(d["path"] == path and d["active"] for d in c.call("ui.state")["documents"]),
          120, waiting_for=f"{path} in front")


def show_tab(c, tab_label, panel):
    """Chooses a tab on the rail unless it shows already; true once it shows. A summary read in
    the background may choose the tab the file opens on just before the click, which then
    closes it: once more, then."""
    for _ in range(3):
        if c.call("ui.state")["right_panel"] == panel:
            return True
        c.click_widget(tab_label, "Button")
        try:
            until(lambda: c.call("ui.state")["right_panel"] == panel, seconds=30, waiting_for=panel,
                  retry=True)
            return True
        except AssertionError:
            continue
    return c.call("ui.state")["right_panel"] == panel


def panel_nodes(c, required=True):
    """The panel's widgets in drawing order, from its Close button on. The state names a panel a
    frame or more before a drawn frame shows it (on a slow machine): required, the call waits
    for that frame; not required, it gives none meanwhile, for waits of the caller's own."""
    def drawn():
        nodes = c.widgets(limit=100000)
        close = [i for i, w in enumerate(nodes)
                 if w.get("label") == "Close" and w["role"] == "Button"]
        return nodes[close[-1]:] if close else None
    if not required:
        return drawn() or []
    return until(drawn, 120, waiting_for="the panel drawn with its Close button")
