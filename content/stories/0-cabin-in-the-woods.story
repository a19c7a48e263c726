# Cabin in the Woods: a mossy clearing with the log cabin at the back, the
# pine beside it, the campfire in front of the door and the deer coming to it.
name: Cabin in the Woods
theme: Forest
themeColor: #b9dfb0
themeColor_End: #f3f0d9
scale: 0.75

ground: 64x56 height=3 shape=round taper=1 top=#6aa84f side=#7a5230 speckle=#5e9a45
patch: at=-20,-4 size=14x10 color=#7cb85c
path: from=-9,2 to=-14,-12 width=3 color=#c9a66b
path: from=-14,-12 to=-10,-27 width=3 color=#c9a66b
scatter: color=#f2d35b count=14 seed=1
scatter: color=#e86f8a count=12 seed=2
scatter: color=#9a9893 count=10 seed=3

mode: 1 at=-10,9 turn=8
mode: 2 at=16,12
mode: 3 at=-4,-14
mode: 4 at=20,-10 turn=145

sun: angles=48,-35 color=#fff1d6 intensity=0.9
light: mode=1 at=0,5,-8 color=#ffc870 intensity=0.7 range=12
light: mode=3 at=0,5,0 color=#ff9a40 intensity=0.9 range=14 fade=0.6,1.1

particles: embers mode=3 at=0,7,0
particles: smoke mode=1 at=6.5,21,4
particles: fireflies at=-22,6,2
particles: fireflies at=22,8,-4
