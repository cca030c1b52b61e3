"""A strict reader of the HTML report: parses it into a small tree, refusing
what an HTML5 parser would have to repair (a mismatched or missing end tag, a
self-closed HTML element, a duplicate id) and anything that would load from
outside the file. Shared by the structure and the browser tests."""

from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "source", "track", "wbr"}


class Node:
    __slots__ = ("tag", "attrs", "children", "parent", "text")

    def __init__(self, tag, attrs, parent):
        self.tag = tag
        self.attrs = dict(attrs)
        self.children = []
        self.parent = parent
        self.text = []

    def classes(self):
        return self.attrs.get("class", "").split()

    def iter(self):
        stack = [self]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(reversed(node.children))

    def find_all(self, tag=None, cls=None, **attrs):
        for node in self.iter():
            if tag is not None and node.tag != tag:
                continue
            if cls is not None and cls not in node.classes():
                continue
            if any(node.attrs.get(k.replace("_", "-")) != v for k, v in attrs.items()):
                continue
            yield node

    def all_text(self):
        return "".join(n_text for node in self.iter() for n_text in node.text)

    def ancestors(self):
        node = self.parent
        while node is not None:
            yield node
            node = node.parent


class MalformedHtml(AssertionError):
    pass


class _Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", {}, None)
        self.current = self.root
        self.doctype = None
        self.ids = set()
        self.svg_depth = 0

    def error_at(self, message):
        line, column = self.getpos()
        raise MalformedHtml(f"line {line}, column {column}: {message}")

    def _open(self, tag, attrs):
        node = Node(tag, attrs, self.current)
        for name, value in attrs:
            if name in ("src", "srcset", "poster", "data") and tag != "object":
                self.error_at(f"<{tag}> loads {value!r}")
            if name in ("href", "xlink:href") and not (value or "").startswith("#"):
                self.error_at(f"<{tag}> links outside the page: {value!r}")
        if "id" in node.attrs:
            if node.attrs["id"] in self.ids:
                self.error_at(f"duplicate id {node.attrs['id']!r}")
            self.ids.add(node.attrs["id"])
        self.current.children.append(node)
        return node

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        if tag == "link":
            self.error_at("<link> to an outside resource")
        node = self._open(tag, attrs)
        if tag in VOID:
            return
        if tag == "svg":
            self.svg_depth += 1
        self.current = node

    def handle_startendtag(self, tag, attrs):
        if self.svg_depth == 0 and tag not in VOID:
            self.error_at(f"<{tag}/> is not a void element of HTML")
        self._open(tag, attrs)

    def handle_endtag(self, tag):
        if tag in VOID:
            self.error_at(f"end tag of void element {tag}")
        if self.current.tag != tag:
            self.error_at(f"</{tag}> closes <{self.current.tag}>")
        if tag == "svg":
            self.svg_depth -= 1
        self.current = self.current.parent

    def handle_data(self, data):
        self.current.text.append(data)


def parse(text):
    reader = _Reader()
    reader.feed(text)
    reader.close()
    if reader.doctype is None or reader.doctype.lower() != "doctype html":
        raise MalformedHtml(f"no HTML5 doctype (got {reader.doctype!r})")
    if reader.current is not reader.root:
        raise MalformedHtml(f"<{reader.current.tag}> is never closed")
    tops = [n.tag for n in reader.root.children]
    if tops != ["html"]:
        raise MalformedHtml(f"the document's top elements are {tops}")
    html = reader.root.children[0]
    if [n.tag for n in html.children] != ["head", "body"]:
        raise MalformedHtml("<html> must hold <head> and <body>")
    head = html.children[0]
    if head.children[0].tag != "meta" or head.children[0].attrs.get("charset") != "utf-8":
        raise MalformedHtml("the character set must come first")
    for style in reader.root.find_all("style"):
        css = style.all_text()
        if "url(" in css or "@import" in css:
            raise MalformedHtml("the style sheet loads something")
    for script in reader.root.find_all("script"):
        if script.attrs:
            raise MalformedHtml("a script with attributes (src, type) where only inline code belongs")
    for node in reader.root.find_all():
        href = node.attrs.get("href")
        if href is not None and href[1:] not in reader.ids:
            raise MalformedHtml(f"a link to a missing id {href!r}")
        for name in ("aria-labelledby",):
            for ref in node.attrs.get(name, "").split():
                if ref not in reader.ids:
                    raise MalformedHtml(f"{name} names a missing id {ref!r}")
    return reader.root
