# Beach Day: a sunny beach running down to the sea; the umbrella, the
# sandcastle and the ice-cream cart up the sand, the deck chair, the beach
# ball and the surfboard nearer the water.
name: Beach Day
theme: Seaside
price: 300
themeColor: #8fd3f0
themeColor_End: #fff3d6
scale: 0.52
animation: bob height=0.25 period=7

ground: 80x72 height=3 shape=box taper=1 top=#e2c58a side=#bf9c66 speckle=#d6b87c
pond: at=32,-38 size=76x52 color=#3fa6cf shore=#f1e2b8
patch: at=-28,26 size=18x12 color=#b9c48a
scatter: color=#fbf7ee count=16 seed=41
scatter: color=#e58a7a count=8 seed=42

mode: 26 at=-14,18
mode: 25 at=20,22
mode: 30 at=-27,-4 turn=20
mode: 28 at=4,-4 turn=-20
mode: 27 at=-16,-26
mode: 29 at=28,-2

sun: angles=55,-30 color=#fff6e2 intensity=0.9
light: mode=30 at=0,12,-8 color=#ffd9a8 intensity=0.6 range=14

particles: spray at=30,1,-24
particles: spray at=36,1,-10
particles: sparkles at=30,2,-30 color=#e8f8ff
