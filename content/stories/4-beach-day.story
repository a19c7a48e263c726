# Beach Day: a sunny beach running down to the sea; the umbrella, the
# sandcastle and the ice-cream cart up the sand, the deck chair, the beach
# ball and the surfboard nearer the water.
name: Beach Day
theme: Seaside
price: 300
themeColor: #8fd3f0
themeColor_End: #fff3d6
scale: 0.48
animation: bob height=0.25 period=7

ground: 88x76 height=3 shape=box taper=1 top=#f0dca8 side=#cfae76 speckle=#e6cf96
pond: at=0,-44 size=120x36 color=#3fa6cf shore=#f7ead0
patch: at=-30,26 size=20x12 color=#bfc98e
scatter: color=#fbf7ee count=16 seed=41
scatter: color=#e58a7a count=8 seed=42

mode: 25 at=-28,18
mode: 26 at=2,20
mode: 30 at=29,22 turn=-20
mode: 28 at=-26,-8 turn=20
mode: 27 at=0,-10
mode: 29 at=26,-9 turn=-15

sun: angles=55,-30 color=#fff6e2 intensity=1.15
light: mode=30 at=0,12,-8 color=#ffd9a8 intensity=0.9 range=14

particles: spray at=-20,1,-30
particles: spray at=18,1,-32
particles: sparkles at=0,2,-34 color=#e8f8ff
