"""Writes a small report as an OpenDocument text file for LibreOffice to turn into a PDF: a
heading, a paragraph with an italic word, a line that starts with a bold run, a paragraph that
leads into a table of four columns whose first column spans two rows, right-aligned numbers with
superscript marks, an italic note under the table and a closing paragraph.
Usage: odt_report.py OUT.odt"""
import sys

import odt_package
from odt_package import COVERED, cell, p, row, span

STYLES = """<office:automatic-styles>
 <style:style style:name="Title" style:family="paragraph"><style:text-properties fo:font-size="20pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.25cm"/><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="Num" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="Note" style:family="paragraph"><style:paragraph-properties fo:margin-top="0.2cm"/><style:text-properties fo:font-size="11pt" fo:font-style="italic"/></style:style>
 <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="Sup" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
 <style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>
</office:automatic-styles>"""


def body():
    table = ('<table:table table:name="Sales"><table:table-column table:number-columns-repeated="4"/>'
             + row(cell(p("Body", span("B", "Region"))), cell(p("Body", span("B", "Quarter"))),
                   cell(p("Num", span("B", "Sales"))), cell(p("Num", span("B", "Change"))))
             + row(cell(p("Body", "North"), 2), cell(p("Body", "First")),
                   cell(p("Num", "1,204", span("Sup", "1"))), cell(p("Num", "+4.1%")))
             + row(COVERED, cell(p("Body", "Second")), cell(p("Num", "1,377")),
                   cell(p("Num", "+14.4%")))
             + row(cell(p("Body", "West"), 2), cell(p("Body", "First")),
                   cell(p("Num", "986", span("Sup", "2"))), cell(p("Num", "-2.3%")))
             + row(COVERED, cell(p("Body", "Second")), cell(p("Num", "1,512")),
                   cell(p("Num", "+53.3%")))
             + "</table:table>")
    return "".join([
        p("Title", "Regional Sales Report"),
        p("Body", "The figures below are ", span("I", "provisional"),
          " and may change once the second audit of the regional offices has been completed "
          "later this year."),
        p("Body", span("B", "Important:"), " the West region grew faster than any other region "
          "in the second quarter of the year."),
        p("Body", "The table shows the sales of each region by quarter, in thousands of euros, "
          "with the change against the same quarter a year before:"),
        table,
        p("Note", "Marks: 1 includes the new Leeds office; 2 excludes returns."),
        p("Body", "The next report follows at the end of the third quarter."),
    ])


def main(out):
    odt_package.write(out, STYLES, body())


if __name__ == "__main__":
    main(sys.argv[1])
