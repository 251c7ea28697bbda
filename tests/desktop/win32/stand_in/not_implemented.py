"""Writes, from the WebView2 SDK's WebView2.h, a base class for each named interface that answers
every method with E_NOTIMPL, so that the stand-in runtime plays only the methods it means to.

Usage: not_implemented.py <WebView2.h> <output header> <interface>...

For interface I the header defines NotImplemented<I>: I's methods and those of the interfaces it
derives from (IUnknown's excepted), and a static offers(iid) that is true for I, its bases and
IUnknown -- the interfaces a QueryInterface of such an object answers.
"""
import re
import sys

DECLARATION = re.compile(
    r'MIDL_INTERFACE\("[0-9a-fA-F-]+"\)\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};', re.S)
METHOD = re.compile(r'virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;', re.S)
COMMENT = re.compile(r'/\*.*?\*/', re.S)


def parameter_types(parameters):
    """The parameter list without names: 'LPCWSTR uri, BOOL *value' -> 'LPCWSTR, BOOL *'."""
    parameters = " ".join(COMMENT.sub(" ", parameters).split())
    if parameters in ("", "void"):
        return ""
    # Every parameter of the header is named: its last word is the name.
    return ", ".join(re.sub(r"\s*\b[A-Za-z_]\w*$", "", p.strip()) for p in parameters.split(","))


def main():
    header, output, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(header, encoding="utf-8") as f:
        text = f.read()
    interfaces = {}
    for name, base, body in DECLARATION.findall(text):
        methods = [(m, parameter_types(p)) for m, p in METHOD.findall(COMMENT.sub(" ", body))]
        interfaces[name] = (base, methods)

    out = ["// Written by not_implemented.py from the WebView2 SDK's WebView2.h; not to be edited.",
           "#pragma once", "#include <windows.h>", "", '#include "WebView2.h"', "",
           "namespace lv::stand_in {", "",
           "// COM objects end through Release, never through a pointer to their interface.",
           "#pragma GCC diagnostic push", '#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"', "",
           "template <class Interface>", "class NotImplemented;", ""]
    for name in wanted:
        if name not in interfaces:
            sys.exit("not_implemented.py: WebView2.h declares no interface " + name)
        chain, methods, current = [], [], name
        while current != "IUnknown":
            base, own = interfaces[current]
            chain.append(current)
            methods = own + methods
            current = base
        out.append("template <>")
        out.append("class NotImplemented<%s> : public %s {" % (name, name))
        out.append(" public:")
        offered = " || ".join("IsEqualIID(iid, IID_%s)" % i for i in chain + ["IUnknown"])
        out.append("  static bool offers(REFIID iid) { return %s; }" % offered)
        for method, types in methods:
            out.append("  HRESULT STDMETHODCALLTYPE %s(%s) override { return E_NOTIMPL; }" % (method, types))
        out.append("};")
        out.append("")
    out += ["#pragma GCC diagnostic pop", "", "}  // namespace lv::stand_in", ""]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
