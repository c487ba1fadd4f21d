#!/usr/bin/env python3
"""Reads the dive table (CSV) and the GeoJSON file of a mission as other
programs read them, with Python's csv and json modules, and prints what it
finds, one line per fact, for the test to compare. The speed over ground
and the distance of each dive are checked against a geodesic computed here
with pyproj on the WGS 84 ellipsoid (within 0.1 %).

    read_dive_files.py TABLE.csv TRACK.geojson
"""
import csv
import datetime
import json
import math
import sys

from pyproj import Geod

GEOD = Geod(ellps="WGS84")


def seconds(iso):
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00")).timestamp()


def agrees(got, want):
    return abs(got - want) <= 0.001 * abs(want)


def check_row(r):
    empty = [k for k, v in r.items() if v == ""]
    facts = ["empty " + (",".join(empty) or "-")]
    if r["distance_km"]:
        _, _, metres = GEOD.inv(float(r["start_lon"]), float(r["start_lat"]),
                                float(r["end_lon"]), float(r["end_lat"]))
        got = float(r["distance_km"])
        facts.append("distance agrees" if agrees(got, metres / 1000)
                     else "distance %s against pyproj %.6f km" % (got, metres / 1000))
        if r["speed_over_ground_cm_s"]:
            if r["start_time"] and r["end_time"]:
                duration = seconds(r["end_time"]) - seconds(r["start_time"])
            else:
                duration = (float(r["end_day"]) - float(r["start_day"])) * 86400
            want = 100 * metres / duration
            got = float(r["speed_over_ground_cm_s"])
            facts.append("speed agrees" if agrees(got, want)
                         else "speed %s against pyproj %.4f cm/s" % (got, want))
    return "dive %s: %s" % (r["dive"], "; ".join(facts))


def same_value(cell, value):
    """A property of the GeoJSON file against the table's cell."""
    if value is None:
        return cell == ""
    if isinstance(value, bool):
        return False
    if isinstance(value, int):
        return str(value) == cell
    if isinstance(value, float):
        return cell != "" and math.isclose(value, float(cell), rel_tol=0, abs_tol=1e-9)
    return value == cell


CURRENT_COLUMNS = ["dive", "current_east_cm_s", "current_north_cm_s", "current_speed_cm_s",
                   "current_towards_deg", "flag", "current"]


def check_current(f, table):
    """A current's line: two positions, its values as the table's."""
    p = f["properties"]
    g = f["geometry"]
    row = table[str(p["dive"])]
    facts = [g["type"] + " of %d positions" % len(g["coordinates"])]
    differ = [k for k in CURRENT_COLUMNS if not same_value(row[k], p.get(k, "absent"))]
    names = ["kind"] + CURRENT_COLUMNS + ["note"]
    facts.append("values as the table" if not differ and list(p) == names
                 else "values differ: " + ",".join(differ) + " members " + ",".join(p))
    facts.append("note %s" % p["note"])
    return "current of dive %s: %s" % (p["dive"], "; ".join(facts))


def check_position(f, table):
    """The newest position: a point at the dive's end fix, all its values."""
    p = f["properties"]
    g = f["geometry"]
    row = table[str(p["dive"])]
    facts = [g["type"]]
    facts.append("at the end fix" if g["coordinates"] == [p["end_lon"], p["end_lat"]]
                 else "at %s" % g["coordinates"])
    differ = [k for k in row if not same_value(row[k], p.get(k, "absent"))]
    facts.append("properties as the table" if not differ and list(p) == ["kind"] + list(row) + ["note"]
                 else "properties differ: " + ",".join(differ))
    return "position of dive %s: %s" % (p["dive"], "; ".join(facts))


def check_feature(f, table):
    kind = f["properties"].get("kind")
    if kind == "current":
        return check_current(f, table)
    if kind == "position":
        return check_position(f, table)
    p = f["properties"]
    g = f["geometry"]
    row = table[str(p["dive"])]
    facts = [g["type"] + " of %d positions" % len(g["coordinates"])]
    start = [p["start_lon"], p["start_lat"]]
    end = [p["end_lon"], p["end_lat"]]
    facts.append("longitude first" if g["coordinates"] == [start, end] else "positions %s" % g["coordinates"])
    differ = [k for k in row if not same_value(row[k], p.get(k, "absent"))]
    facts.append("properties as the table" if not differ and list(p) == list(row)
                 else "properties differ: " + ",".join(differ))
    facts.append("null " + (",".join(k for k, v in p.items() if v is None) or "-"))
    texts = [k for k, v in p.items() if isinstance(v, str)]
    facts.append("text " + ",".join(texts))
    return "feature of dive %s: %s" % (p["dive"], "; ".join(facts))


def main(table_path, geojson_path):
    with open(table_path, newline="") as f:
        reader = csv.DictReader(f)
        print("columns " + ",".join(reader.fieldnames))
        rows = list(reader)
    table = {}
    for r in rows:
        print(check_row(r))
        table[r["dive"]] = r

    with open(geojson_path) as f:
        doc = json.load(f)
    print("%s of %d features, members %s" % (doc["type"], len(doc["features"]), ",".join(doc)))
    for f in doc["features"]:
        print(check_feature(f, table))


if __name__ == "__main__":
    main(*sys.argv[1:])
