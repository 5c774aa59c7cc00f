"""Pieces of OpenDocument text shared by the scripts that write the office export tests' pages,
and the package LibreOffice opens: a mimetype, the content and a manifest."""
import zipfile

NAMESPACES = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
              'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
              'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
              'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
              'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
              'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"')

COVERED = "<table:covered-table-cell/>"


def p(style, *parts):
    return f'<text:p text:style-name="{style}">{"".join(parts)}</text:p>'


def span(style, text):
    return f'<text:span text:style-name="{style}">{text}</text:span>'


def cell(content, rows=1, style="Cell"):
    span_attr = f' table:number-rows-spanned="{rows}"' if rows > 1 else ""
    return (f'<table:table-cell table:style-name="{style}" office:value-type="string"{span_attr}>'
            f'{content}</table:table-cell>')


def row(*cells):
    return "<table:table-row>" + "".join(cells) + "</table:table-row>"


def write(out, styles, body):
    """Writes an .odt file of the automatic styles and the body text."""
    content = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {NAMESPACES} '
               f'office:version="1.2">{styles}<office:body><office:text>{body}'
               '</office:text></office:body></office:document-content>')
    manifest = (f'<?xml version="1.0" encoding="UTF-8"?><manifest:manifest {NAMESPACES} '
                'manifest:version="1.2"><manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.text"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>')
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)
