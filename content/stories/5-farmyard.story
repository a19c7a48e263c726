# Farmyard: the red barn and the windmill at the back, the tractor on the
# dirt track between crop rows, the cow grazing in front.
name: Farmyard
theme: Farm
themeColor: #cfe6a8
themeColor_End: #fbf2d4
scale: 0.63

ground: 66x58 height=3 shape=box taper=1 top=#7fb85a side=#8a6238 speckle=#72aa4f
patch: at=-18,-15 size=26x18 color=#9a6b3e stripe=#6e9f3c shape=box
path: from=-8,4 to=2,-28 width=4 color=#b8905e
path: from=2,-4 to=20,2 width=3 color=#b8905e
scatter: color=#f4f1e6 count=12 seed=6
scatter: color=#f2c94c count=12 seed=7

mode: 9 at=-12,12
mode: 12 at=18,14
mode: 11 at=-18,-14 turn=25
mode: 10 at=17,-15 turn=-15

sun: angles=50,-30 color=#fff2d8 intensity=0.9
light: mode=9 at=0,8,-9 color=#ffcf7a intensity=1.1 range=14

particles: sparkles at=20,4,-14 color=#ffe98a
