"""Writes one of the page layouts the office export tests read back, as an OpenDocument text
file for LibreOffice to turn into a PDF:
  spans    a table whose first column has cells spanning three rows (its text at their top, and
           its text in their middle, on the middle row's line) and two rows (its text in their
           middle, between the two), a footnote mark in one of its cells, with an italic note
           under it and a paragraph after that;
  columns  a heading over two columns of running text, a long paragraph over a short one in the
           first and a short one over a long one in the second, and a closing line across the
           page;
  lines    short lines each a paragraph of its own with no spacing between them, a ragged-right
           paragraph of several lines, a paragraph with an italic word in it and a number with a
           superscript footnote mark;
  table    a ruled table with a cell spanning two columns and one spanning two rows, then two
           short paragraphs in the default style, one under the other, and nothing wider at
           their left edge;
  notes    a heading and groups of short lines as an online word processor exports them (a
           sans face at 11 points, lines 1.15 apart, no spacing), the groups parted by an empty
           line, with a table between two of them.
Usage: odt_layouts.py KIND OUT.odt"""
import sys

import odt_package
from odt_package import COVERED, cell, p, row, span

STYLES = """<office:automatic-styles>
 <style:style style:name="Title" style:family="paragraph"><style:text-properties fo:font-size="18pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.25cm"/><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="Tight" style:family="paragraph"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm"/><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="Num" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="Note" style:family="paragraph"><style:paragraph-properties fo:margin-top="0.2cm" fo:margin-bottom="0cm"/><style:text-properties fo:font-size="11pt" fo:font-style="italic"/></style:style>
 <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="Sup" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
 <style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>
 <style:style style:name="Mid" style:family="table-cell"><style:table-cell-properties style:vertical-align="middle" fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>
 <style:style style:name="Turn" style:family="paragraph" style:parent-style-name="Body"><style:paragraph-properties fo:break-before="column" fo:margin-bottom="0.25cm"/><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="Sans" style:family="paragraph"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:line-height="115%"/><style:text-properties style:font-name="Liberation Sans" fo:font-family="'Liberation Sans'" fo:font-size="11pt"/></style:style>
 <style:style style:name="SansHead" style:family="paragraph"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0.2cm"/><style:text-properties fo:font-family="'Liberation Sans'" fo:font-size="16pt"/></style:style>
 <style:style style:name="Cols" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.8cm"/></style:section-properties></style:style>
</office:automatic-styles>"""


def spans():
    def line(name, people, change):
        return [cell(p("Body", name)), cell(p("Num", people)), cell(p("Num", change))]

    table = ('<table:table table:name="Regions"><table:table-column table:number-columns-repeated="4"/>'
             + row(cell(p("Body", span("B", "Region"))), cell(p("Body", span("B", "Country"))),
                   cell(p("Num", span("B", "People"))), cell(p("Num", span("B", "Change"))))
             + row(cell(p("Body", "Asia"), 3), *line("Japan", "125,000,000", "-0.4%"))
             + row(COVERED, *line("Nepal", "30,000,000", "+1.2%"))
             + row(COVERED, *line("India", "1,400,000,000" + span("Sup", "a"), "+0.8%"))
             + row(cell(p("Body", "Europe"), 2, "Mid"), *line("France", "68,000,000", "+0.3%"))
             + row(COVERED, *line("Spain", "48,000,000", "+0.7%"))
             + row(cell(p("Body", "Africa"), 3, "Mid"), *line("Egypt", "110,000,000", "+1.6%"))
             + row(COVERED, *line("Kenya", "54,000,000", "+2.0%"))
             + row(COVERED, *line("Ghana", "33,000,000", "+1.9%"))
             + "</table:table>")
    return "".join([
        p("Title", "Population by region"),
        p("Body", "The table lists the people of five countries and the change over one year."),
        table,
        p("Note", "Figures are rounded to the nearest million."),
        p("Body", "Smaller countries of both regions follow in the next edition."),
    ])


LEFT = ("The first column tells how the survey began. Field teams visited every harbour along "
        "the coast in spring and counted the boats moored at each quay. Their notes were typed "
        "up each evening and sent to the office by post. The office checked every sheet against "
        "the harbour masters' own lists before any number was entered.")
LEFT_END = "Counting ended in the first week of June."
RIGHT_START = "The second column tells what the survey found."
RIGHT = ("Most harbours held fewer boats than ten years before, although the larger ports grew. "
         "Fishing boats fell by a third while pleasure craft doubled. The full tables are kept in "
         "the archive and may be read there on any weekday morning.")


def columns():
    return "".join([
        p("Title", "Harbour survey"),
        '<text:section text:style-name="Cols" text:name="Body">',
        p("Body", LEFT),
        p("Body", LEFT_END),
        p("Turn", RIGHT_START),
        p("Body", RIGHT),
        "</text:section>",
        p("Body", "Questions about the survey go to the harbour office."),
    ])


SHORT = ["Anchor", "Buoy", "Cable", "Davit", "Ensign", "Fender", "Gangway", "Hatch", "Jetty",
         "Keel", "Ladder", "Mast", "Net", "Oar", "Pier", "Quay", "Rudder", "Sail", "Tiller"]
RAGGED = ("Sales rose in every region this quarter, and the rise was spread evenly over the "
          "three months, so that no single month stands out in the figures that follow. The "
          "warehouses kept pace with the orders and no delivery was late.")


def lines():
    return "".join([
        p("Title", "Quarter notes"),
        p("Tight", span("B", "Important:"), " the West region grew the most."),
        p("Tight", "Sales rose in every region this quarter."),
        p("Body", ""),
        *[p("Tight", word) for word in SHORT],
        p("Body", ""),
        p("Body", RAGGED),
        p("Body", "Only the ", span("I", "right"), " figures were kept."),
        p("Body", "The total came to 273.87", span("Sup", "9"), " thousand euros."),
    ])


def spanned_columns(content, columns, style="Cell"):
    return (f'<table:table-cell table:style-name="{style}" office:value-type="string" '
            f'table:number-columns-spanned="{columns}">{content}</table:table-cell>')


def table():
    grid = ('<table:table table:name="Stock"><table:table-column table:number-columns-repeated="3"/>'
            + row(spanned_columns(p("Standard", "Stock in May"), 2), COVERED,
                  cell(p("Standard", "Count")))
            + row(cell(p("Standard", "Tools"), 2), cell(p("Standard", "Hammers")),
                  cell(p("Standard", "14")))
            + row(COVERED, cell(p("Standard", "Saws")), cell(p("Standard", "9")))
            + row(cell(p("Standard", "Paint")), cell(p("Standard", "Tins")),
                  cell(p("Standard", "31")))
            + row(cell(p("Standard", "Glue")), cell(p("Standard", "Tubes")),
                  cell(p("Standard", "6")))
            + "</table:table>")
    return "".join([grid, p("Standard", "Note under the table."), p("Standard", "Next paragraph.")])


def notes():
    grid = ('<table:table table:name="Tasks"><table:table-column table:number-columns-repeated="2"/>'
            + row(cell(p("Sans", "Task")), cell(p("Sans", "Owner")))
            + row(cell(p("Sans", "Book rooms")), cell(p("Sans", "Ana")))
            + row(cell(p("Sans", "Print posters")), cell(p("Sans", "Ben")))
            + "</table:table>")
    return "".join([
        p("SansHead", "Club meeting"),
        p("Sans", "Held on Tuesday evening."),
        p("Sans", "Twelve members came."),
        p("Sans", ""),
        p("Sans", "The hall is free in June."),
        p("Sans", "Tickets cost five euros."),
        p("Sans", ""),
        grid,
        p("Sans", ""),
        p("Sans", "Next meeting in July."),
        p("Sans", "Bring a friend."),
    ])


KINDS = {"spans": spans, "columns": columns, "lines": lines, "table": table, "notes": notes}


def main(kind, out):
    odt_package.write(out, STYLES, KINDS[kind]())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
