#!/usr/bin/env python3
"""Every JSON document of the golden transcripts against its command's schema.

usage: json_schema_test.py SCHEMA_DIR EXPECTED_DIR

A transcript is "$ dctl ARGS", what dctl printed, then "--- stderr" and/or
"--- exit N". A JSON case whose command has no schema fails, and so does a
schema that no golden case exercises.
"""
import json
import pathlib
import shlex
import sys

import jsonschema

VALUED = {"--root", "--dir", "--model", "--state", "--complete", "--format", "--field", "--product",
          "--flag"}


def command_of(argv):
    words = iter(argv)
    for word in words:
        if word == "--":
            return next(words, None)
        if word.startswith("-"):
            if word in VALUED:
                next(words, None)
            continue
        return word
    return None


def stdout_of(lines):
    out = []
    for line in lines[1:]:
        if line.startswith("--- stderr") or line.startswith("--- exit"):
            break
        out.append(line)
    return "\n".join(out)


def validator_for(schemas, schema):
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    try:
        from referencing import Registry, Resource

        registry = Registry().with_resources(
            (s["$id"], Resource.from_contents(s)) for s in schemas.values())
        return cls(schema, registry=registry, format_checker=cls.FORMAT_CHECKER)
    except ImportError:
        store = {s["$id"]: s for s in schemas.values()}
        resolver = jsonschema.RefResolver.from_schema(schema, store=store)
        return cls(schema, resolver=resolver)


def main():
    schema_dir, expected_dir = map(pathlib.Path, sys.argv[1:3])
    schemas = {p.name: json.loads(p.read_text()) for p in schema_dir.glob("*.schema.json")}
    failures, passed, used = [], 0, set()
    for case in sorted(expected_dir.glob("*.txt")):
        lines = case.read_bytes().decode("utf-8", "surrogateescape").split("\n")
        argv = shlex.split(lines[0][2:])[1:]
        if "--json" not in argv and "--format=json" not in argv and not (
                "--format" in argv and argv[argv.index("--format") + 1:][:1] == ["json"]):
            continue
        # The transcripts name the data folder by placeholders; its hex spelling
        # stands for bytes, so a stand-in of hex digits keeps the document valid.
        text = stdout_of(lines).replace("@DATA_HEX@", "2f").replace("@SRC_HEX@", "2f")
        if not text.strip():
            continue  # the command failed: its message is on standard error
        try:
            document = json.loads(text)
        except json.JSONDecodeError as e:
            failures.append(f"{case.name}: not JSON: {e}")
            continue
        # A command that gave up prints the error document whatever it was.
        command = "error" if isinstance(document, dict) and "error" in document else command_of(argv)
        name = f"dctl-{command}.schema.json"
        if name not in schemas:
            failures.append(f"{case.name}: no schema {name}")
            continue
        errors = list(validator_for(schemas, schemas[name]).iter_errors(document))
        for error in errors:
            path = "/".join(str(p) for p in error.absolute_path)
            failures.append(f"{case.name}: /{path}: {error.message}")
        passed += not errors
        used.add(name)
    for name in sorted(set(schemas) - used - {"dctl-common.schema.json"}):
        failures.append(f"{name}: no golden JSON case uses it")
    for f in failures:
        print("FAIL:", f)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
