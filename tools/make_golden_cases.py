#!/usr/bin/env python3
"""Writes the small hand-made missions behind the golden hard copies.

Each case is a folder under tests/fixtures/golden/ with mission.SCI,
mission.bathy and the dialogue answers. Deterministic: running it again
gives the same bytes. Refresh the golden EPS files afterwards with
tools/update_golden.sh.
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "golden")


def sci(dives, path):
    """dives: list of (t1, lon1, lat1, t2, lon2, lat2, u, v, flag)."""
    out = ["%4d%4d%2d" % (301, len(dives), 4)]
    for n, (t1, lo1, la1, t2, lo2, la2, u, v, flag) in enumerate(dives, 1):
        out.append("%3d%5d%8.3f%11.5f%10.5f%8.3f%11.5f%10.5f%6.1f%6.1f%2d"
                   % (n, 500 + n, t1, lo1, la1, t2, lo2, la2, u, v, flag))
        out.append("%6.1f%4d%28s%10d" % (150.0, 2, "", 0))
        for k in range(2):
            out.append("%6.1f%9.3f%2d%9.3f%2d%9.4f%2d" % (10.0 * (k + 1), 14.0, 0, 35.0, 0, 5.0, 0))
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def bathy(title, lon0, lon1, nx, lat0, lat1, ny, depth, path):
    """Grid from lon0 to lon1 (nx columns) and lat0 to lat1 (ny rows)."""
    lons = [lon0 + (lon1 - lon0) * i / (nx - 1) for i in range(nx)]
    lats = [lat1 - (lat1 - lat0) * j / (ny - 1) for j in range(ny)]  # north to south
    lines = [title, "%d %d 0.0" % (nx, ny)]
    lines += [" ".join("%.4f" % x for x in lons[k:k + 10]) for k in range(0, nx, 10)]
    lines += [" ".join("%.4f" % y for y in lats[k:k + 10]) for k in range(0, ny, 10)]
    for lat in lats:
        row = ["%d" % round(depth(lon, lat)) for lon in lons]
        lines += [" ".join(row[k:k + 20]) for k in range(0, nx, 20)]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def case(name, dives, grid, answers):
    d = os.path.join(ROOT, name)
    os.makedirs(d, exist_ok=True)
    sci(dives, os.path.join(d, "mission.SCI"))
    bathy(*grid, path=os.path.join(d, "mission.bathy"))
    with open(os.path.join(d, "answers"), "w", newline="\n") as f:
        f.write("mission.SCI\nmission.bathy\n" + answers + "H\n")


def line_of_dives(n, lon_a, lat_a, lon_b, lat_b, t0, u, v):
    dives = []
    for k in range(n):
        f1, f2 = k / n, (k + 0.8) / n
        dives.append((t0 + 0.3 * k, lon_a + (lon_b - lon_a) * f1, lat_a + (lat_b - lat_a) * f1,
                      t0 + 0.3 * k + 0.2, lon_a + (lon_b - lon_a) * f2, lat_a + (lat_b - lat_a) * f2,
                      u(k), v(k), 0))
    return dives


def shelf(coast_lon, width):
    # Land west of the coast, a shelf, then a slope down to 3000.
    return lambda lon, lat: -50.0 if lon < coast_lon else min(3000.0, 30.0 + 2500.0 * ((lon - coast_lon) / width) ** 2)


# A wide map: landscape page.
case("landscape",
     line_of_dives(12, 10.2, 43.05, 11.8, 43.25, 120.0,
                   lambda k: 8.0 * math.cos(k), lambda k: 6.0 * math.sin(k)),
     ("Landscape case", 9.5, 12.5, 61, 42.5, 43.8, 27, shelf(10.1, 2.0)),
     "1 12\n1.0\n0\n3\n")

# Across the zero meridian and the equator of hemispheres: W and E labels.
case("meridian",
     line_of_dives(10, -0.35, 50.1, 0.35, 50.7, 33.5,
                   lambda k: -6.0, lambda k: 4.0 + k),
     ("Meridian case", -1.0, 1.0, 41, 49.5, 51.3, 37,
      lambda lon, lat: -10.0 if lat > 51.0 else 100.0 + 900.0 * (51.0 - lat)),
     "1 10\n1.0\n1\n1\n")

# A tall narrow map whose frame is about 1.5 inch wide: drawn 2 inches wide.
case("narrow",
     line_of_dives(8, 5.02, 10.05, 5.16, 10.95, 7.9,
                   lambda k: 0.5, lambda k: 1.0),
     ("Narrow case", 4.8, 5.4, 25, 9.8, 11.2, 29, shelf(5.0, 0.3)),
     "1 8\n0.5\n0\n2\n")
