"""Writes the module's docstrings, as read from its stub, into a C++ header.

The stub is where the docstrings are written, once: the module takes them from this header, so that help() shows
what a type checker's reader sees. A function's docstring starts with its signature in the form CPython reads
as __text_signature__ ("name(args)", then "--"), without the annotations, which the stub gives.

Usage: docstrings.py STUB HEADER
"""

import ast
import sys


def signature(function: ast.FunctionDef) -> str:
    arguments = function.args
    for argument in arguments.posonlyargs + arguments.args + arguments.kwonlyargs:
        argument.annotation = None
    return f"{function.name}({ast.unparse(arguments)})"


def entries(stub: ast.Module):
    yield "morvane", ast.get_docstring(stub, clean=True)
    seen = set()
    for node in stub.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)) and node.name not in seen:
            doc = ast.get_docstring(node, clean=True)
            if doc is None:
                sys.exit(f"{node.name} has no docstring in the stub")
            seen.add(node.name)
            if isinstance(node, ast.FunctionDef):
                doc = f"{signature(node)}\n--\n\n{doc}"
            yield node.name, doc


def main(stub_path: str, header_path: str) -> None:
    with open(stub_path, encoding="utf-8") as stub:
        tree = ast.parse(stub.read(), stub_path)
    lines = [
        "// Written by python/docstrings.py from python/morvane.pyi; the stub is where they are edited.",
        "#pragma once",
        "",
        "namespace morvane::python::doc {",
    ]
    for name, doc in entries(tree):
        if ')doc"' in doc:
            sys.exit(f"the docstring of {name} holds the raw string's end")
        lines.append(f'inline constexpr char {name}[] = R"doc({doc})doc";')
    lines.append("} // namespace morvane::python::doc")
    with open(header_path, "w", encoding="utf-8") as header:
        header.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
