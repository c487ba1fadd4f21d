#!/usr/bin/env python3
"""Writes the sample mission under data/: a glider science file (sample.SCI)
and a bathymetry grid (sample.bathy) that the track lies on.

Deterministic: the same files come out on every run. Usage:
    python3 tools/make_sample.py [output-directory]   (default: data/)
"""
import math
import os
import random
import sys

# Grid: 0.01 degree cells, longitudes west to east, latitudes north to south.
LON_W, LON_E, NX = 10.00, 12.00, 201
LAT_N, LAT_S, NY = 44.00, 42.50, 151
KM_PER_DEG_LON = 111.2 * math.cos(math.radians(43.25))
KM_PER_DEG_LAT = 111.2

SEAMOUNT = (11.55, 43.05)  # lon, lat
NDIVE = 150


def coast_lon(lat):
    """Longitude of the coastline at a latitude: a gently curving coast
    with a shallow bay."""
    bay = 0.06 * math.exp(-((lat - 43.35) / 0.12) ** 2)
    return 10.57 + 0.10 * math.sin((lat - 42.5) * 2.6) - bay


def depth(lon, lat):
    """Depth in metres, positive below sea level; land is negative."""
    s = (lon - coast_lon(lat)) * KM_PER_DEG_LON  # km offshore
    if s < 0.0:
        return max(-900.0, 18.0 * s - 2.0)  # land rising inland
    shelf_break = 45.0 + 6.0 * math.sin(lat * 9.0)
    if s < shelf_break:
        z = 5.0 + 195.0 * (s / shelf_break) ** 0.8
    else:
        x = min(1.0, (s - shelf_break) / 32.0)
        z = 200.0 + 2400.0 * (3.0 * x * x - 2.0 * x * x * x)
    # A seamount rising to about 300 m.
    dx = (lon - SEAMOUNT[0]) * KM_PER_DEG_LON
    dy = (lat - SEAMOUNT[1]) * KM_PER_DEG_LAT
    z -= (z - 300.0) * math.exp(-(dx * dx + dy * dy) / (2.0 * 7.0 ** 2)) if z > 300.0 else 0.0
    return z


def grid_lons():
    return [LON_W + i * (LON_E - LON_W) / (NX - 1) for i in range(NX)]


def grid_lats():
    return [LAT_N - j * (LAT_N - LAT_S) / (NY - 1) for j in range(NY)]


def write_bathy(path):
    lons, lats = grid_lons(), grid_lats()
    out = ["Sample shelf, slope and seamount: depths in metres on a 0.01 degree grid"]
    out.append("%d %d 0.0" % (NX, NY))
    for values, per_line in ((lons, 10), (lats, 10)):
        for k in range(0, len(values), per_line):
            out.append(" ".join("%.2f" % x for x in values[k:k + per_line]))
    for lat in lats:  # north to south; each row starts on a fresh line
        row = [int(round(depth(lon, lat))) for lon in lons]
        for k in range(0, NX, 20):
            out.append(" ".join(str(z) for z in row[k:k + 20]))
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


# The mission: out across the shelf break, south along the slope, back onto
# the shelf and out again towards the seamount.
WAYPOINTS = [(10.62, 43.78), (11.08, 43.60), (11.02, 43.20), (10.70, 42.98),
             (10.80, 42.80), (11.30, 42.95)]


def along(path, frac):
    """Point at a fraction of the polyline's length."""
    legs = [math.hypot((b[0] - a[0]) * KM_PER_DEG_LON, (b[1] - a[1]) * KM_PER_DEG_LAT)
            for a, b in zip(path, path[1:])]
    goal = frac * sum(legs)
    for (a, b), n in zip(zip(path, path[1:]), legs):
        if goal <= n or (a, b) == (path[-2], path[-1]):
            f = min(1.0, goal / n)
            return a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])
        goal -= n
    return path[-1]


def in_water(lon, lat):
    margin = 0.1
    inside = LON_W + margin < lon < LON_E - margin and LAT_S + margin < lat < LAT_N - margin
    return inside and depth(lon, lat) > 20.0


# Dives whose velocity is missing (-99.9) or flagged, with the flag given.
MISSING = {20: 0, 45: 9, 46: 9, 80: 9, 81: 0, 82: 9, 130: 9}
FLAGGED_PRESENT = {100, 120}
NO_END_FIX = {130}
SKIPPED = {10: 2, 60: 3, 110: 1}


def write_sci(path):
    rnd = random.Random(20250611)
    lines = ["%4d%4d%2d" % (104, NDIVE, 4)]
    t = 201.250
    lon, lat = along(WAYPOINTS, 0.0)
    for d in range(1, NDIVE + 1):
        lon_e, lat_e = along(WAYPOINTS, d / NDIVE)
        lon_e += rnd.uniform(-0.004, 0.004)
        lat_e += rnd.uniform(-0.003, 0.003)
        z = depth(0.5 * (lon + lon_e), 0.5 * (lat + lat_e))
        dive_depth = min(1000.0, 0.9 * z)
        duration = 0.04 + dive_depth / 1000.0 * 0.2 + rnd.uniform(0.0, 0.02)
        t1, t2 = t, t + duration
        assert in_water(lon, lat) and in_water(lon_e, lat_e), (d, lon, lat)

        # Depth-averaged current: a slope current to the south-east with
        # slow tidal and eddy variation.
        u = 4.0 + 6.0 * math.sin(2.0 * math.pi * t1 / 3.1) + rnd.gauss(0.0, 2.0)
        v = -12.0 + 8.0 * math.cos(2.0 * math.pi * t1 / 4.3) + rnd.gauss(0.0, 2.0)
        flag = 0
        if d in MISSING:
            u, v, flag = -99.9, -99.9, MISSING[d]
        elif d in FLAGGED_PRESENT:
            flag = 9
        lon2, lat2 = (-999.0, -99.9) if d in NO_END_FIX else (lon_e, lat_e)
        lines.append("%3d%5d%8.3f%11.5f%10.5f%8.3f%11.5f%10.5f%6.1f%6.1f%2d" % (
            d, 500 + 3 * d, t1, lon, lat, t2, lon2, lat2, u, v, flag))

        nprof = 4 + (d * 7) % 13
        nskip = SKIPPED.get(d, 0)
        stamp = ("  sg104 mission 7 seg %03d" % ((d - 1) // 25 + 1)).ljust(28)
        lines.append("%6.1f%4d%s%10d" % (dive_depth, nprof, stamp, nskip))
        for k in range(nprof):
            pz = dive_depth * (k + 0.5) / nprof
            temp = 6.0 + 10.0 * math.exp(-pz / 120.0) + rnd.uniform(-0.05, 0.05)
            sal = 35.0 + 0.6 * (1.0 - math.exp(-pz / 300.0)) + rnd.uniform(-0.01, 0.01)
            oxy = 5.2 - 1.5 * (1.0 - math.exp(-pz / 400.0)) + rnd.uniform(-0.02, 0.02)
            lines.append("%6.1f%9.3f%2d%9.3f%2d%9.4f%2d" % (
                pz, temp, 0, sal, 0 if k else 1, oxy, 0))
        for k in range(nskip):
            lines.append("ENG pitch %6.1f roll %5.1f vbd %5d batt %6.2f" % (
                rnd.uniform(-25, -15), rnd.uniform(-3, 3), rnd.randint(-300, 300), 14.9 - 0.004 * d))

        # A few minutes at the surface between dives, drifting a little.
        t = t2 + 0.012
        lon, lat = lon_e + 0.0008, lat_e - 0.0006
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    os.makedirs(out, exist_ok=True)
    write_bathy(os.path.join(out, "sample.bathy"))
    write_sci(os.path.join(out, "sample.SCI"))


if __name__ == "__main__":
    main()
