# Hen House: a farmyard corner; the chicken coop and the scarecrow at the
# back, the hay bales, the hen pecking in the yard and the pig by its puddle.
name: Hen House
theme: Farm
themeColor: #d7e8a2
themeColor_End: #fbf0d2
scale: 0.52

ground: 82x70 height=3 shape=box taper=1 top=#86bb5c side=#8a6238 speckle=#79ad51
patch: at=-4,-4 size=44x30 color=#c9a46c
pond: at=34,-4 size=12x8 color=#7a5534
path: from=-20,6 to=-6,-34 width=4 color=#c9a46c
scatter: color=#f3d36b count=14 seed=61
scatter: color=#f4f1e6 count=10 seed=62

mode: 31 at=-20,18
mode: 35 at=24,21 turn=-15
mode: 34 at=-25,-16 turn=12
mode: 32 at=2,-8 turn=-20
mode: 33 at=20,-18 turn=-30

sun: angles=50,-35 color=#fff1d6 intensity=0.9
light: mode=31 at=0,7,-10 color=#ffcf7a intensity=1.1 range=14

particles: sparkles at=-25,8,-16 color=#ffe98a
