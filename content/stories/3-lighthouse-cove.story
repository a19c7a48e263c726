# Lighthouse Cove: a sandy spit with the lighthouse on its rocks at the back,
# the beach hut, the crab on the sand and the sailboat in the cove's water.
name: Lighthouse Cove
theme: Seaside
themeColor: #9fd6ee
themeColor_End: #f7eed6
scale: 0.75
animation: bob height=0.3 period=6

ground: 64x56 height=3 shape=round taper=1 top=#e2c58a side=#bf9c66 speckle=#d6b87c
pond: at=16,-10 size=30x26 color=#4aa3c8 shore=#f1e2b8
patch: at=-18,16 size=18x12 color=#b7c08a
scatter: color=#f7f2e6 count=14 seed=4
scatter: color=#9b8f7a count=10 seed=5

mode: 5 at=-14,12
mode: 7 at=4,17 turn=-12
mode: 8 at=-14,-12 turn=15
mode: 6 at=18,-12 turn=-20 on=water

sun: angles=42,-40 color=#fff6e0 intensity=0.9
light: mode=5 at=0,25,0 color=#ffe38a intensity=1.8 range=26 fade=1.2,2.0
light: mode=7 at=0,6,-9 color=#ffd08a intensity=1.0 range=12

particles: spray at=24,3,-20
particles: spray at=4,3,-2
particles: sparkles mode=5 at=0,26,0 color=#fff3b0
